#include "track/io/netcdf/nc_header.h"

#include <cstring>
#include <set>
#include <string_view>

#include "miscli/error.h"

namespace track::nc {

bool MemorySource::read(std::uint64_t offset, void* out, std::size_t n) {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
    return true;
}

FileSource::FileSource(std::FILE* f) : f_(f) {
    if (std::fseek(f_, 0, SEEK_END) == 0) {
        const long end = std::ftell(f_);
        if (end > 0) size_ = static_cast<std::uint64_t>(end);
    }
}

bool FileSource::read(std::uint64_t offset, void* out, std::size_t n) {
    if (offset > size_ || n > size_ - offset) return false;
    if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, f_) == n;
}

namespace {

constexpr std::uint32_t kDimension = 0x0A, kVariable = 0x0B, kAttribute = 0x0C;
constexpr std::uint64_t kMaxName = 256;       // the library's longest name
constexpr std::uint64_t kMaxVarDims = 1024;   // and most dimensions of a variable

struct Fault {
    std::string what;
};

// Reads the header's big-endian fields in order.
class HeaderFields {
public:
    HeaderFields(ByteSource& src, int version) : src_(src), wide_(version == 5), offset64_(version != 1) {}

    std::uint64_t u32() {
        unsigned char b[4];
        if (!src_.read(at_, b, 4)) throw Fault{"the header ends early"};
        at_ += 4;
        return std::uint64_t{b[0]} << 24 | std::uint64_t{b[1]} << 16 | std::uint64_t{b[2]} << 8 | b[3];
    }
    std::uint64_t u64() {
        const std::uint64_t hi = u32();
        return hi << 32 | u32();
    }
    // Counts and lengths: 8 bytes in CDF-5, else 4.
    std::uint64_t count() { return wide_ ? u64() : u32(); }
    std::uint64_t begin() { return offset64_ ? u64() : u32(); }
    std::size_t count_size() const { return wide_ ? 8 : 4; }

    std::string name(const char* what) {
        const std::uint64_t n = count();
        if (n == 0 || n > kMaxName) throw Fault{std::string(what) + " name of length " + std::to_string(n)};
        std::string s(static_cast<std::size_t>(n), '\0');
        if (!src_.read(at_, s.data(), s.size())) throw Fault{"the header ends in a name"};
        skip(padded(n));
        if (s.find('\0') != std::string::npos) throw Fault{std::string(what) + " name holds a zero byte"};
        return s;
    }
    void skip(std::uint64_t n) {
        require_bytes(n, "the header ends early");
        at_ += n;
    }
    // Room for at least n more bytes.
    void require_bytes(std::uint64_t n, const char* what) const {
        if (at_ > src_.size() || n > src_.size() - at_) throw Fault{what};
    }
    static std::uint64_t padded(std::uint64_t n) { return (n + 3) / 4 * 4; }
    bool wide() const { return wide_; }

private:
    ByteSource& src_;
    std::uint64_t at_ = 4;  // after the magic
    bool wide_, offset64_;
};

std::uint64_t type_size(std::uint64_t t, bool wide) {
    switch (t) {
        case 1: case 2: return 1;   // byte, char
        case 3: return 2;           // short
        case 4: case 5: return 4;   // int, float
        case 6: return 8;           // double
        default: break;
    }
    if (!wide) return 0;
    switch (t) {
        case 7: return 1;           // unsigned byte
        case 8: return 2;           // unsigned short
        case 9: return 4;           // unsigned int
        case 10: case 11: return 8; // 64-bit integers
        default: return 0;
    }
}

// A list starts with its tag and count, or with two zeros when absent.
std::uint64_t list_head(HeaderFields& w, std::uint32_t tag, const char* what, std::uint64_t min_item) {
    const std::uint64_t t = w.u32();
    const std::uint64_t n = w.count();
    if (t == 0 && n == 0) return 0;
    if (t != tag) throw Fault{std::string("no ") + what + " list where one is due"};
    // Every item takes some bytes: a count beyond them is damaged.
    w.require_bytes(n > UINT64_MAX / min_item ? UINT64_MAX : n * min_item, "more items are counted than there are bytes");
    return n;
}

void attributes(HeaderFields& w, const char* owner) {
    const std::uint64_t n = list_head(w, kAttribute, "attribute", 12);
    std::set<std::string> names;
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::string name = w.name("an attribute");
        if (!names.insert(name).second) throw Fault{std::string("attribute ") + name + " twice in " + owner};
        const std::uint64_t type = w.u32();
        const std::uint64_t size = type_size(type, w.wide());
        if (size == 0) throw Fault{"attribute " + name + " of unknown type " + std::to_string(type)};
        const std::uint64_t len = w.count();
        if (len > UINT64_MAX / 8) throw Fault{"attribute " + name + " longer than the file"};
        w.skip(HeaderFields::padded(len * size));
    }
}

}  // namespace

std::optional<std::string> classic_header_fault(ByteSource& src) {
    unsigned char magic[4];
    if (!src.read(0, magic, 4) || std::memcmp(magic, "CDF", 3) != 0) return std::nullopt;
    const int version = magic[3];
    if (version != 1 && version != 2 && version != 5) return std::nullopt;
    try {
        HeaderFields w(src, version);
        w.count();  // the record count (any value; all ones while streaming)

        const std::uint64_t ndims = list_head(w, kDimension, "dimension", 8);
        std::set<std::string> dim_names;
        for (std::uint64_t k = 0; k < ndims; ++k) {
            const std::string name = w.name("a dimension");
            if (!dim_names.insert(name).second) throw Fault{"dimension " + name + " twice"};
            w.count();
        }
        attributes(w, "the file");

        const std::uint64_t nvars = list_head(w, kVariable, "variable", 24);
        std::set<std::string> var_names;
        for (std::uint64_t k = 0; k < nvars; ++k) {
            const std::string name = w.name("a variable");
            if (!var_names.insert(name).second) throw Fault{"variable " + name + " twice"};
            const std::uint64_t nd = w.count();
            if (nd > kMaxVarDims) throw Fault{"variable " + name + " with " + std::to_string(nd) + " dimensions"};
            for (std::uint64_t d = 0; d < nd; ++d)
                if (w.count() >= ndims) throw Fault{"variable " + name + " refers to an unknown dimension"};
            attributes(w, name.c_str());
            if (type_size(w.u32(), w.wide()) == 0) throw Fault{"variable " + name + " of unknown type"};
            w.count();  // its size in bytes
            w.begin();  // where its values start
        }
    } catch (const Fault& f) {
        return f.what;
    }
    return std::nullopt;
}

namespace {

[[noreturn]] void refuse(std::string_view name, const std::string& fault) {
    throw miscli::Error(miscli::Failure::unreadable, std::string(name), "damaged netCDF header (" + fault + ")");
}

}  // namespace

void check_classic_header(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    FileSource src(f);
    const auto fault = classic_header_fault(src);
    std::fclose(f);
    if (fault) refuse(path, *fault);
}

void check_classic_header(std::string_view name, std::span<const unsigned char> bytes) {
    MemorySource src(bytes);
    if (const auto fault = classic_header_fault(src)) refuse(name, *fault);
}

}  // namespace track::nc
