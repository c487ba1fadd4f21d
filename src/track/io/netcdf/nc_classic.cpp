#include "track/io/netcdf/nc_classic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

namespace track::nc {

namespace {

// A file's bytes by position, through its own descriptor.
class DescriptorSource final : public ByteSource {
public:
    DescriptorSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~DescriptorSource() override { ::close(fd_); }
    DescriptorSource(const DescriptorSource&) = delete;
    DescriptorSource& operator=(const DescriptorSource&) = delete;

    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* out, std::size_t n) override {
        if (offset > size_ || n > size_ - offset) return false;
        auto* p = static_cast<char*>(out);
        while (n > 0) {
            const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            n -= static_cast<std::size_t>(got);
            offset += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

// The file's parts that make it one the library reads otherwise, or whose
// reading the program leaves to it.
struct NotPlain {};

constexpr std::uint32_t kDimension = 0x0A, kVariable = 0x0B, kAttribute = 0x0C;
constexpr int kChar = 2;

std::uint64_t type_size(int type) {
    switch (type) {
        case 1: case 2: case 7: return 1;  // byte, char, unsigned byte
        case 3: case 8: return 2;          // short, unsigned short
        case 4: case 5: case 9: return 4;  // int, float, unsigned int
        case 6: case 10: case 11: return 8;  // double, 64-bit integers
        default: return 0;
    }
}

// The header's big-endian fields in order, read through a buffer.
class Cursor {
public:
    Cursor(ByteSource& src, int version) : src_(src), wide_(version == 5), offset64_(version != 1) {}

    void bytes(void* out, std::size_t n) {
        auto* p = static_cast<unsigned char*>(out);
        while (n > 0) {
            if (pos_ == buf_.size() && !refill()) throw NotPlain{};
            const std::size_t k = std::min(n, buf_.size() - pos_);
            std::memcpy(p, buf_.data() + pos_, k);
            pos_ += k;
            p += k;
            n -= k;
        }
    }
    std::uint64_t u32() {
        unsigned char b[4];
        bytes(b, 4);
        return std::uint64_t{b[0]} << 24 | std::uint64_t{b[1]} << 16 | std::uint64_t{b[2]} << 8 | b[3];
    }
    std::uint64_t u64() {
        const std::uint64_t hi = u32();
        return hi << 32 | u32();
    }
    std::uint64_t count() { return wide_ ? u64() : u32(); }
    std::uint64_t begin() { return offset64_ ? u64() : u32(); }
    std::string name() {
        const std::uint64_t n = count();
        if (n == 0 || n > 256) throw NotPlain{};
        std::string s(static_cast<std::size_t>(n), '\0');
        bytes(s.data(), s.size());
        skip(padding(n));
        // Plain names only: letters, digits and _ . @ + -, not starting
        // with a sign, a point or @. The library normalises other names'
        // Unicode before it compares them.
        const auto plain = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '.' || c == '@' || c == '+' || c == '-';
        };
        if (!std::all_of(s.begin(), s.end(), plain) || s[0] == '.' || s[0] == '@' || s[0] == '+' || s[0] == '-')
            throw NotPlain{};
        return s;
    }
    void skip(std::uint64_t n) {
        unsigned char b[64];
        while (n > 0) {
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof b));
            bytes(b, k);
            n -= k;
        }
    }
    static std::uint64_t padding(std::uint64_t n) { return (4 - n % 4) % 4; }
    // Where the header read has come to.
    std::uint64_t offset() const { return base_ + pos_; }
    bool wide() const { return wide_; }
    bool offset64() const { return offset64_; }

private:
    bool refill() {
        base_ += buf_.size();
        pos_ = 0;
        const std::uint64_t left = base_ < src_.size() ? src_.size() - base_ : 0;
        buf_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 16)));
        return !buf_.empty() && src_.read(base_, buf_.data(), buf_.size());
    }

    ByteSource& src_;
    bool wide_, offset64_;
    std::vector<unsigned char> buf_;
    std::size_t pos_ = 0;
    std::uint64_t base_ = 0;
};

std::vector<ClassicFile::Att> attributes(Cursor& c) {
    const std::uint64_t tag = c.u32();
    const std::uint64_t n = c.count();
    std::vector<ClassicFile::Att> out;
    if (tag == 0 && n == 0) return out;
    if (tag != kAttribute) throw NotPlain{};
    for (std::uint64_t k = 0; k < n; ++k) {
        ClassicFile::Att a;
        a.name = c.name();
        a.type = static_cast<int>(c.u32());
        const std::uint64_t size = type_size(a.type);
        if (size == 0 || (!c.wide() && a.type > 6)) throw NotPlain{};
        a.len = c.count();
        if (a.len > (1u << 24)) throw NotPlain{};  // beyond any attribute of a grid or a glider file
        a.bytes.resize(static_cast<std::size_t>(a.len * size));
        c.bytes(a.bytes.data(), a.bytes.size());
        c.skip(Cursor::padding(a.len * size));
        out.push_back(std::move(a));
    }
    return out;
}

std::uint64_t be(const unsigned char* p, int n) {
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | p[k];
    return v;
}

// One stored value as the library converts it to a double.
double value_at(const unsigned char* p, int type) {
    switch (type) {
        case 1: return static_cast<signed char>(p[0]);
        case 3: return static_cast<std::int16_t>(be(p, 2));
        case 4: return static_cast<std::int32_t>(be(p, 4));
        case 5: return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(be(p, 4))));
        case 6: return std::bit_cast<double>(be(p, 8));
        case 7: return p[0];
        case 8: return static_cast<double>(be(p, 2));
        case 9: return static_cast<double>(be(p, 4));
        case 10: return static_cast<double>(static_cast<std::int64_t>(be(p, 8)));
        case 11: return static_cast<double>(be(p, 8));
        default: return 0.0;
    }
}

// Reads made of more pieces than this go to the library (its own buffered
// reading suits them better); the readers read rows and whole axes.
constexpr std::uint64_t kMostPieces = 1 << 16;

}  // namespace

std::unique_ptr<ClassicFile> ClassicFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return open(std::make_unique<DescriptorSource>(fd, static_cast<std::uint64_t>(st.st_size)));
}

std::unique_ptr<ClassicFile> ClassicFile::open(std::unique_ptr<ByteSource> src) {
    unsigned char magic[4];
    if (!src->read(0, magic, 4) || std::memcmp(magic, "CDF", 3) != 0) return nullptr;
    const int version = magic[3];
    if (version != 1 && version != 2 && version != 5) return nullptr;
    auto f = std::unique_ptr<ClassicFile>(new ClassicFile);
    try {
        Cursor c(*src, version);
        c.skip(4);
        // No records: a record dimension (and the record count a writer
        // streaming its file leaves at all ones) is the library's to read.
        if (c.count() != 0) throw NotPlain{};
        const std::uint64_t dim_tag = c.u32();
        const std::uint64_t ndims = c.count();
        if (!(dim_tag == 0 && ndims == 0) && dim_tag != kDimension) throw NotPlain{};
        const std::uint64_t most_len = version == 5 ? std::numeric_limits<std::int64_t>::max()
                                                    : std::numeric_limits<std::int32_t>::max();
        for (std::uint64_t k = 0; k < ndims; ++k) {
            f->dim_names_.push_back(c.name());
            const std::uint64_t len = c.count();
            if (len == 0 || len > most_len) throw NotPlain{};  // 0: the record dimension
            f->dim_lens_.push_back(len);
        }
        f->global_atts_ = attributes(c);
        const std::uint64_t var_tag = c.u32();
        const std::uint64_t nvars = c.count();
        if (!(var_tag == 0 && nvars == 0) && var_tag != kVariable) throw NotPlain{};
        std::vector<std::uint64_t> sizes;
        for (std::uint64_t k = 0; k < nvars; ++k) {
            Var v;
            v.info.name = c.name();
            const std::uint64_t nd = c.count();
            if (nd > 1024) throw NotPlain{};
            for (std::uint64_t d = 0; d < nd; ++d) {
                const std::uint64_t id = c.count();
                if (id >= ndims) throw NotPlain{};
                v.info.dims.push_back(static_cast<int>(id));
            }
            v.atts = attributes(c);
            v.info.type = static_cast<int>(c.u32());
            const std::uint64_t xsz = type_size(v.info.type);
            if (xsz == 0 || (version != 5 && v.info.type > 6)) throw NotPlain{};
            const std::uint64_t vsize = c.count();
            v.begin = c.begin();
            // The bytes the library takes the variable to hold, padded to
            // four; they must be the header's and lie inside the file.
            std::uint64_t len = xsz;
            for (int d : v.info.dims) {
                const std::uint64_t n = f->dim_lens_[static_cast<std::size_t>(d)];
                if (len > src->size() / n) throw NotPlain{};
                len *= n;
            }
            len += Cursor::padding(len);
            if (len != vsize) throw NotPlain{};
            sizes.push_back(len);
            for (const Att& a : v.atts) {
                // The library keeps a per-variable fill setting in this
                // attribute in some versions; and a fill value of another
                // type or length is its to judge.
                if (a.name == "_NoFill") throw NotPlain{};
                if (a.name == "_FillValue" && (a.type != v.info.type || a.len != 1)) throw NotPlain{};
            }
            f->vars_.push_back(std::move(v));
        }
        // The values after the header, each variable after the one before,
        // all inside the file.
        std::uint64_t at = c.offset();
        if (!c.offset64() && src->size() > std::numeric_limits<std::int32_t>::max()) throw NotPlain{};
        for (std::size_t k = 0; k < f->vars_.size(); ++k) {
            const std::uint64_t b = f->vars_[k].begin;
            if (b < at || sizes[k] > src->size() || b > src->size() - sizes[k]) throw NotPlain{};
            at = b + sizes[k];
        }
    } catch (const NotPlain&) {
        return nullptr;
    }
    f->src_ = std::move(src);
    return f;
}

std::optional<int> ClassicFile::var(std::string_view name) const {
    // Plain names compare as bytes; any other name is not in the file (its
    // names are all plain) unless normalising makes it one: the library
    // decides.
    for (const char ch : name)
        if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\0') return std::nullopt;
    for (std::size_t k = 0; k < vars_.size(); ++k)
        if (vars_[k].info.name == name) return static_cast<int>(k);
    return -1;
}

const VarInfo* ClassicFile::var_info(int varid) const {
    if (varid < 0 || static_cast<std::size_t>(varid) >= vars_.size()) return nullptr;
    return &vars_[static_cast<std::size_t>(varid)].info;
}

const std::string* ClassicFile::dim_name(int dimid) const {
    if (dimid < 0 || static_cast<std::size_t>(dimid) >= dim_names_.size()) return nullptr;
    return &dim_names_[static_cast<std::size_t>(dimid)];
}

std::optional<std::vector<std::size_t>> ClassicFile::shape(int varid) const {
    const VarInfo* v = var_info(varid);
    if (!v) return std::nullopt;
    std::vector<std::size_t> out;
    for (int d : v->dims) out.push_back(static_cast<std::size_t>(dim_lens_[static_cast<std::size_t>(d)]));
    return out;
}

std::optional<std::size_t> ClassicFile::value_size(int varid) const {
    const VarInfo* v = var_info(varid);
    if (!v) return std::nullopt;
    return static_cast<std::size_t>(type_size(v->type));
}

std::optional<const ClassicFile::Att*> ClassicFile::att(int varid, std::string_view name) const {
    for (const char ch : name)
        if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\0') return std::nullopt;
    const std::vector<Att>* atts = &global_atts_;
    if (varid != kGlobal) {
        if (!var_info(varid)) return std::nullopt;
        atts = &vars_[static_cast<std::size_t>(varid)].atts;
    }
    for (const Att& a : *atts)
        if (a.name == name) return &a;
    return static_cast<const Att*>(nullptr);
}

std::vector<double> ClassicFile::numbers(const Att& a) {
    std::vector<double> out;
    if (a.type == kChar) return out;
    const std::uint64_t size = type_size(a.type);
    out.reserve(static_cast<std::size_t>(a.len));
    for (std::uint64_t k = 0; k < a.len; ++k) out.push_back(value_at(a.bytes.data() + k * size, a.type));
    return out;
}

bool ClassicFile::read(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                       double* out) const {
    const VarInfo* v = var_info(varid);
    if (!v || v->type == kChar) return false;
    const std::size_t rank = v->dims.size();
    if (start.size() < rank || count.size() < rank) return false;
    const std::uint64_t xsz = type_size(v->type);
    // The run of values that lie one after the other: the last dimension's
    // count, and the whole of each dimension before it while the ones after
    // are whole too.
    std::vector<std::uint64_t> len(rank);
    for (std::size_t d = 0; d < rank; ++d) {
        len[d] = dim_lens_[static_cast<std::size_t>(v->dims[d])];
        if (count[d] == 0 || start[d] >= len[d] || count[d] > len[d] - start[d]) return false;
    }
    std::size_t inner = rank;  // dimensions inner..rank-1 make one run
    std::uint64_t run = 1;
    while (inner > 0) {
        run *= count[inner - 1];
        --inner;
        if (count[inner] != len[inner]) break;
    }
    std::uint64_t pieces = 1;
    for (std::size_t d = 0; d < inner; ++d) pieces *= count[d];
    if (pieces > kMostPieces) return false;

    // Strides in values of each dimension.
    std::vector<std::uint64_t> stride(rank, 1);
    for (std::size_t d = rank; d-- > 1;) stride[d - 1] = stride[d] * len[d];
    std::vector<unsigned char> buf(static_cast<std::size_t>(run * xsz));
    std::vector<std::size_t> at(inner, 0);  // position within the block of the outer dimensions
    const Var& var = vars_[static_cast<std::size_t>(varid)];
    for (std::uint64_t p = 0; p < pieces; ++p) {
        std::uint64_t first = 0;
        for (std::size_t d = 0; d < rank; ++d) first += (start[d] + (d < inner ? at[d] : 0)) * stride[d];
        if (!src_->read(var.begin + first * xsz, buf.data(), buf.size())) return false;
        for (std::uint64_t k = 0; k < run; ++k) *out++ = value_at(buf.data() + k * xsz, v->type);
        for (std::size_t d = inner; d-- > 0;) {
            if (++at[d] < count[d]) break;
            at[d] = 0;
        }
    }
    return true;
}

bool ClassicFile::read_all(int varid, std::span<double> out) const {
    const auto s = shape(varid);
    if (!s) return false;
    std::uint64_t n = 1;
    for (std::size_t len : *s) n *= len;
    if (out.size() < n) return false;
    const std::vector<std::size_t> start(s->size(), 0);
    return read(varid, start, *s, out.data());
}

}  // namespace track::nc
