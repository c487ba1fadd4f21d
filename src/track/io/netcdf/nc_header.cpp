/*
 * Walks a classic netCDF header from front to back and turns it into a ClassicHeader, or into one
 * sentence saying what is wrong with it. HeaderFields keeps the position and hands out the fields,
 * and the list functions call it in the order in which the header stores them: record count,
 * dimensions, the file's attributes, variables. The dimensions must come before the variables,
 * whose dimension ids are checked against their number. A failed check throws a Fault, which
 * read_classic_header catches and turns into text; checked_classic_header turns that text into a
 * miscli::Error.
 */
#include "track/io/netcdf/nc_header.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "miscli/error.h"

namespace track::nc {

// Codes 1 to 6 have a size in every version, codes 7 to 11 only in version 5: code 10 gives 8
// there but 0 in version 1, and the callers take 0 as an unknown type.
std::uint64_t type_size(int type, int version) {
    switch (type) {
        case kByte: case kChar: return 1;
        case kShort: return 2;
        case kInt: case kFloat: return 4;
        case kDouble: return 8;
        default: break;
    }
    if (version != 5) return 0;
    switch (type) {
        case kUByte: return 1;
        case kUShort: return 2;
        case kUInt: return 4;
        case kInt64: case kUInt64: return 8;
        default: return 0;
    }
}

// Each byte moves the earlier ones up by 8 bits: 00 00 01 02 gives 1 * 256 + 2 = 258. With n above
// 8 the leading bytes would be shifted out.
std::uint64_t big_endian(const unsigned char* p, int n) {
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | p[k];
    return v;
}

namespace {

constexpr std::uint64_t kDimension = 0x0A, kVariable = 0x0B, kAttribute = 0x0C;
constexpr std::uint64_t kMaxName = 256;      // the library's longest name
constexpr std::uint64_t kMaxVarDims = 1024;  // and most dimensions of a variable

// Ends the walk from any depth; its text becomes the fault of the HeaderReading.
struct Fault {
    std::string what;
};

// A type code as read, or 0 (no type) for one far beyond the known ones.
int type_code(std::uint64_t t) { return t <= 255 ? static_cast<int>(t) : 0; }

// The header's big-endian fields in order, read through a buffer.
class HeaderFields {
public:
    HeaderFields(ByteSource& src, int version) : src_(src), version_(version) {}

    std::uint64_t u32() {
        unsigned char b[4];
        take(b, 4, "the header ends early");
        return big_endian(b, 4);
    }
    std::uint64_t u64() {
        // Read in a statement of its own: with both calls in one expression, C++ would not fix
        // which half is read first.
        const std::uint64_t hi = u32();
        return hi << 32 | u32();
    }
    // Counts and lengths: 8 bytes in CDF-5, else 4; offsets 8 bytes but in CDF-1.
    std::uint64_t count() { return version_ == 5 ? u64() : u32(); }
    std::uint64_t begin() { return version_ != 1 ? u64() : u32(); }

    std::string name(const char* what) {
        const std::uint64_t n = count();
        // The length is checked before the string is made, so a damaged count cannot ask for a
        // huge one.
        if (n == 0 || n > kMaxName) throw Fault{std::string(what) + " name of length " + std::to_string(n)};
        std::string s(static_cast<std::size_t>(n), '\0');
        if (!peek(s.data(), s.size())) throw Fault{"the header ends in a name"};
        // Names are padded to 4 bytes, so a name of 5 characters moves the position by 8; the
        // padding must be there too.
        skip(padded(n));
        if (s.find('\0') != std::string::npos) throw Fault{std::string(what) + " name holds a zero byte"};
        return s;
    }
    // The next n bytes, and the position after them.
    void take(void* out, std::uint64_t n, const char* what) {
        if (!peek(out, n)) throw Fault{what};
        at_ += n;
    }
    void skip(std::uint64_t n) {
        require_bytes(n, "the header ends early");
        at_ += n;
    }
    // Room for at least n more bytes.
    void require_bytes(std::uint64_t n, const char* what) const {
        // Compared by subtraction, since at_ + n could wrap around for a huge n; the first test
        // keeps the subtraction itself from wrapping.
        if (at_ > src_.size() || n > src_.size() - at_) throw Fault{what};
    }
    // Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
    static std::uint64_t padded(std::uint64_t n) { return (n + 3) / 4 * 4; }
    int version() const { return version_; }
    std::uint64_t offset() const { return at_; }

private:
    static constexpr std::uint64_t kChunk = 1 << 16;

    // The n bytes at the position, from the buffer (refilled there when
    // they are not all in it) or, for a long run, from the source.
    bool peek(void* out, std::uint64_t n) {
        if (at_ > src_.size() || n > src_.size() - at_) return false;
        if (n == 0) return true;
        const auto len = static_cast<std::size_t>(n);
        // True also for a position at the buffer's end, as no byte is left there; the first two
        // tests keep the subtraction in the third from wrapping.
        if (at_ < base_ || at_ - base_ > buf_.size() || n > buf_.size() - (at_ - base_)) {
            if (n > kChunk) return src_.read(at_, out, len);
            base_ = at_;
            // Up to 65536 bytes, fewer near the end of the file. n exceeds neither limit here, so
            // the refilled buffer holds the whole run.
            buf_.resize(static_cast<std::size_t>(std::min(kChunk, src_.size() - at_)));
            if (!src_.read(base_, buf_.data(), buf_.size())) {
                // Emptied so that a later call cannot take what a failed read left behind for
                // bytes of the file.
                buf_.clear();
                return false;
            }
        }
        std::memcpy(out, buf_.data() + (at_ - base_), len);
        return true;
    }

    ByteSource& src_;
    int version_;
    std::uint64_t at_ = 4;  // after the magic
    std::vector<unsigned char> buf_;
    std::uint64_t base_ = 0;  // the buffer's offset in the file
};

// A list starts with its tag and count, or with two zeros when absent.
std::uint64_t list_head(HeaderFields& w, std::uint64_t tag, const char* what, std::uint64_t min_item) {
    const std::uint64_t t = w.u32();
    const std::uint64_t n = w.count();
    if (t == 0 && n == 0) return 0;
    // The right tag with a count of 0 passes as an empty list; a zero tag with a count does not.
    if (t != tag) throw Fault{std::string("no ") + what + " list where one is due"};
    // Every item takes some bytes: a count beyond them is damaged.
    w.require_bytes(n > UINT64_MAX / min_item ? UINT64_MAX : n * min_item, "more items are counted than there are bytes");
    return n;
}

std::vector<ClassicHeader::Dim> dimensions(HeaderFields& w) {
    // The 8 bytes are a lower bound, so that a sound list is not refused: the shortest dimension
    // takes 12 (name length, one padded character, size). The 12 for attributes and 24 for
    // variables are such bounds too.
    const std::uint64_t n = list_head(w, kDimension, "dimension", 8);
    std::vector<ClassicHeader::Dim> out;
    std::set<std::string> names;
    for (std::uint64_t k = 0; k < n; ++k) {
        ClassicHeader::Dim d;
        d.name = w.name("a dimension");
        if (!names.insert(d.name).second) throw Fault{"dimension " + d.name + " twice"};
        d.len = w.count();
        out.push_back(std::move(d));
    }
    return out;
}

ClassicHeader::Att attribute(HeaderFields& w, std::set<std::string>& names, const std::string& owner) {
    ClassicHeader::Att a;
    a.name = w.name("an attribute");
    if (!names.insert(a.name).second) throw Fault{"attribute " + a.name + " twice in " + owner};
    const std::uint64_t type = w.u32();
    a.type = type_code(type);
    const std::uint64_t size = type_size(a.type, w.version());
    if (size == 0) throw Fault{"attribute " + a.name + " of unknown type " + std::to_string(type)};
    a.len = w.count();
    // Keeps the product below from wrapping: with 8 bytes a value it reaches 2^64 - 8 at most,
    // which also leaves room for the + 3 in padded.
    if (a.len > UINT64_MAX / 8) throw Fault{"attribute " + a.name + " longer than the file"};
    const std::uint64_t bytes = a.len * size;
    // Comes before the resize, so memory is taken only for values whose bytes are there.
    w.require_bytes(HeaderFields::padded(bytes), "the header ends early");
    if (a.held()) {
        a.bytes.resize(static_cast<std::size_t>(bytes));
        w.take(a.bytes.data(), bytes, "the header ends early");
        // Five characters are stored in 8 bytes: 5 are kept and 3 passed over here.
        w.skip(HeaderFields::padded(bytes) - bytes);
    } else {
        w.skip(HeaderFields::padded(bytes));
    }
    return a;
}

std::vector<ClassicHeader::Att> attributes(HeaderFields& w, const std::string& owner) {
    const std::uint64_t n = list_head(w, kAttribute, "attribute", 12);
    std::vector<ClassicHeader::Att> out;
    std::set<std::string> names;
    for (std::uint64_t k = 0; k < n; ++k) out.push_back(attribute(w, names, owner));
    return out;
}

ClassicHeader::Var variable(HeaderFields& w, std::uint64_t ndims, std::set<std::string>& names) {
    ClassicHeader::Var v;
    v.name = w.name("a variable");
    // The set is shared by all variables of the file, whereas each variable's attributes get a set
    // of their own.
    if (!names.insert(v.name).second) throw Fault{"variable " + v.name + " twice"};
    const std::uint64_t nd = w.count();
    if (nd > kMaxVarDims) throw Fault{"variable " + v.name + " with " + std::to_string(nd) + " dimensions"};
    for (std::uint64_t d = 0; d < nd; ++d) {
        const std::uint64_t id = w.count();
        if (id >= ndims) throw Fault{"variable " + v.name + " refers to an unknown dimension"};
        v.dims.push_back(static_cast<int>(id));
    }
    v.atts = attributes(w, v.name);
    v.type = type_code(w.u32());
    if (type_size(v.type, w.version()) == 0) throw Fault{"variable " + v.name + " of unknown type"};
    v.vsize = w.count();
    v.begin = w.begin();
    return v;
}

std::vector<ClassicHeader::Var> variables(HeaderFields& w, std::uint64_t ndims) {
    const std::uint64_t n = list_head(w, kVariable, "variable", 24);
    std::vector<ClassicHeader::Var> out;
    std::set<std::string> names;
    for (std::uint64_t k = 0; k < n; ++k) out.push_back(variable(w, ndims, names));
    return out;
}

}  // namespace

HeaderReading read_classic_header(ByteSource& src) {
    unsigned char magic[4];
    if (!src.read(0, magic, 4) || std::memcmp(magic, "CDF", 3) != 0) return {};
    const int version = magic[3];
    if (version != 1 && version != 2 && version != 5) return {};
    // Only a Fault becomes a fault text; other exceptions, such as a failed allocation, pass
    // through to the caller.
    try {
        HeaderFields w(src, version);
        ClassicHeader h;
        h.version = version;
        h.records = w.count();  // any value; all ones while streaming
        h.dims = dimensions(w);
        h.atts = attributes(w, "the file");
        h.vars = variables(w, h.dims.size());
        h.end = w.offset();
        return {std::move(h), std::nullopt};
    } catch (const Fault& f) {
        return {std::nullopt, f.what};
    }
}

std::optional<std::string> classic_header_fault(ByteSource& src) { return read_classic_header(src).fault; }

std::optional<ClassicHeader> checked_classic_header(std::string_view name, ByteSource& src) {
    HeaderReading r = read_classic_header(src);
    if (r.fault)
        throw miscli::Error(miscli::Failure::unreadable, std::string(name), "damaged netCDF header (" + *r.fault + ")");
    // For a file that is not classic there is no fault and the header is nullopt, which is passed
    // on. The move is needed because a member of a local object would otherwise be copied.
    return std::move(r.header);
}

}  // namespace track::nc
