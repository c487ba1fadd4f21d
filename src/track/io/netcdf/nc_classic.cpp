#include "track/io/netcdf/nc_classic.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace track::nc {

namespace {

// Bytes of one value of a plain file's type (its types are the ones its
// version has).
std::uint64_t value_bytes(int type) { return type_size(type, 5); }

// One stored value as the library converts it to a double.
double value_at(const unsigned char* p, int type) {
    switch (type) {
        case kByte: return static_cast<signed char>(p[0]);
        case kShort: return static_cast<std::int16_t>(big_endian(p, 2));
        case kInt: return static_cast<std::int32_t>(big_endian(p, 4));
        case kFloat: return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(big_endian(p, 4))));
        case kDouble: return std::bit_cast<double>(big_endian(p, 8));
        case kUByte: return p[0];
        case kUShort: return static_cast<double>(big_endian(p, 2));
        case kUInt: return static_cast<double>(big_endian(p, 4));
        case kInt64: return static_cast<double>(static_cast<std::int64_t>(big_endian(p, 8)));
        case kUInt64: return static_cast<double>(big_endian(p, 8));
        default: return 0.0;
    }
}

// Reads made of more pieces than this go to the library (its own buffered
// reading suits them better); the readers read rows and whole axes.
constexpr std::uint64_t kMostPieces = 1 << 16;

std::uint64_t padded(std::uint64_t n) { return (n + 3) / 4 * 4; }

// Plain names only: letters, digits and _ . @ + -, not starting with a
// sign, a point or @. The library normalises other names' Unicode before
// it compares them.
bool plain_name(const std::string& s) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '@' || c == '+' || c == '-';
    };
    return !s.empty() && std::all_of(s.begin(), s.end(), plain) && s[0] != '.' && s[0] != '@' && s[0] != '+' &&
           s[0] != '-';
}

bool plain_atts(const std::vector<ClassicHeader::Att>& atts) {
    return std::all_of(atts.begin(), atts.end(), [](const ClassicHeader::Att& a) { return plain_name(a.name) && a.held(); });
}

// No records: a record dimension (and the record count a writer streaming
// its file leaves at all ones) is the library's to read; and plain names,
// attributes whose values the header reading kept.
bool plain_parts(const ClassicHeader& h) {
    if (h.records != 0) return false;
    const std::uint64_t most_len = h.version == 5 ? std::numeric_limits<std::int64_t>::max()
                                                  : std::numeric_limits<std::int32_t>::max();
    for (const ClassicHeader::Dim& d : h.dims)
        if (!plain_name(d.name) || d.len == 0 || d.len > most_len) return false;  // 0: the record dimension
    if (!plain_atts(h.atts)) return false;
    for (const ClassicHeader::Var& v : h.vars) {
        if (!plain_name(v.name) || !plain_atts(v.atts)) return false;
        for (const ClassicHeader::Att& a : v.atts) {
            // The library keeps a per-variable fill setting in this
            // attribute in some versions; and a fill value of another
            // type or length is its to judge.
            if (a.name == "_NoFill") return false;
            if (a.name == "_FillValue" && (a.type != v.type || a.len != 1)) return false;
        }
    }
    return true;
}

// The bytes the library takes each variable to hold, padded to four: they
// must be the header's and lie inside the file; nullopt when they are not.
std::optional<std::vector<std::uint64_t>> stored_sizes(const ClassicHeader& h, std::uint64_t file_size) {
    std::vector<std::uint64_t> sizes;
    for (const ClassicHeader::Var& v : h.vars) {
        std::uint64_t len = value_bytes(v.type);
        for (int d : v.dims) {
            const std::uint64_t n = h.dims[static_cast<std::size_t>(d)].len;
            if (len > file_size / n) return std::nullopt;
            len *= n;
        }
        if (padded(len) != v.vsize) return std::nullopt;
        sizes.push_back(padded(len));
    }
    return sizes;
}

// The values after the header, each variable after the one before, all
// inside the file (whose offsets CDF-1 holds in 32 bits).
bool laid_out(const ClassicHeader& h, const std::vector<std::uint64_t>& sizes, std::uint64_t file_size) {
    if (h.version == 1 && file_size > std::numeric_limits<std::int32_t>::max()) return false;
    std::uint64_t at = h.end;
    for (std::size_t k = 0; k < h.vars.size(); ++k) {
        const std::uint64_t b = h.vars[k].begin;
        if (b < at || sizes[k] > file_size || b > file_size - sizes[k]) return false;
        at = b + sizes[k];
    }
    return true;
}

}  // namespace

std::unique_ptr<ClassicFile> ClassicFile::open(ClassicHeader header, std::unique_ptr<ByteSource> src) {
    if (!plain_parts(header)) return nullptr;
    const auto sizes = stored_sizes(header, src->size());
    if (!sizes || !laid_out(header, *sizes, src->size())) return nullptr;
    auto f = std::unique_ptr<ClassicFile>(new ClassicFile);
    f->src_ = std::move(src);
    for (ClassicHeader::Dim& d : header.dims) {
        f->dim_names_.push_back(std::move(d.name));
        f->dim_lens_.push_back(d.len);
    }
    f->global_atts_ = std::move(header.atts);
    for (ClassicHeader::Var& v : header.vars)
        f->vars_.push_back(Var{VarInfo{std::move(v.name), v.type, std::move(v.dims)}, std::move(v.atts), v.begin});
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
    return static_cast<std::size_t>(value_bytes(v->type));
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
    const std::uint64_t size = value_bytes(a.type);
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
    const std::uint64_t xsz = value_bytes(v->type);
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

std::optional<std::uint64_t> ClassicFile::offset_of(int varid, std::span<const std::size_t> start) const {
    const Var& v = vars_[static_cast<std::size_t>(varid)];
    const std::size_t rank = v.info.dims.size();
    if (start.size() < rank) return std::nullopt;
    std::uint64_t index = 0;
    for (std::size_t d = 0; d < rank; ++d) {
        const std::uint64_t len = dim_lens_[static_cast<std::size_t>(v.info.dims[d])];
        if (start[d] >= len) return std::nullopt;
        index = index * len + start[d];
    }
    return v.begin + index * value_bytes(v.info.type);
}

std::optional<char> ClassicFile::char_at(int varid, std::span<const std::size_t> start) const {
    const VarInfo* v = var_info(varid);
    if (!v || v->type != kChar) return std::nullopt;
    const auto at = offset_of(varid, start);
    char c = '\0';
    if (!at || !src_->read(*at, &c, 1)) return std::nullopt;
    return c;
}

}  // namespace track::nc
