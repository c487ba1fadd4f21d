#include "track/nc_header.h"

#include <cstdint>
#include <cstring>

namespace track::nc {

namespace {

// Bytes read in order from memory or from a file, with the count of bytes
// that remain after the read position.
class Source {
public:
    virtual ~Source() = default;
    virtual bool read(unsigned char* out, std::size_t n) = 0;
    virtual bool skip(std::uint64_t n) = 0;
    virtual std::uint64_t remaining() const = 0;
};

class MemorySource : public Source {
public:
    explicit MemorySource(std::span<const unsigned char> b) : b_(b) {}
    bool read(unsigned char* out, std::size_t n) override {
        if (n > b_.size()) return false;
        std::memcpy(out, b_.data(), n);
        b_ = b_.subspan(n);
        return true;
    }
    bool skip(std::uint64_t n) override {
        if (n > b_.size()) return false;
        b_ = b_.subspan(static_cast<std::size_t>(n));
        return true;
    }
    std::uint64_t remaining() const override { return b_.size(); }

private:
    std::span<const unsigned char> b_;
};

class FileSource : public Source {
public:
    explicit FileSource(std::FILE* f) : f_(f) {
        if (std::fseek(f, 0, SEEK_END) == 0) {
            const long end = std::ftell(f);
            size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        }
        std::rewind(f);
    }
    bool read(unsigned char* out, std::size_t n) override {
        if (n > remaining() || std::fread(out, 1, n, f_) != n) return false;
        pos_ += n;
        return true;
    }
    bool skip(std::uint64_t n) override {
        if (n > remaining()) return false;
        pos_ += n;
        return std::fseek(f_, static_cast<long>(pos_), SEEK_SET) == 0;
    }
    std::uint64_t remaining() const override { return size_ - pos_; }

private:
    std::FILE* f_;
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
};

enum class Verdict { Fits, TooLarge, Unknown };

constexpr std::uint32_t kDimension = 0x0A, kVariable = 0x0B, kAttribute = 0x0C;

class Header {
public:
    Header(Source& s, int version) : s_(s), big_(version == 5), offset64_(version != 1) {}

    // The whole header in the order the format gives it.
    Verdict check() {
        if (!skip(big_ ? 8 : 4)) return Verdict::Unknown;  // record count
        for (const std::uint32_t want : {kDimension, kAttribute, kVariable}) {
            const Verdict v = list(want);
            if (v != Verdict::Fits) return v;
        }
        return Verdict::Fits;
    }

private:
    // Counts are 64-bit in CDF-5, 32-bit otherwise.
    std::size_t count_size() const { return big_ ? 8 : 4; }

    bool skip(std::uint64_t n) { return s_.skip(n); }
    bool u32(std::uint32_t& v) {
        unsigned char b[4];
        if (!s_.read(b, 4)) return false;
        v = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
        return true;
    }
    bool count(std::uint64_t& v) {
        if (!big_) {
            std::uint32_t c = 0;
            if (!u32(c)) return false;
            v = c;
            return true;
        }
        std::uint32_t hi = 0, lo = 0;
        if (!u32(hi) || !u32(lo)) return false;
        v = std::uint64_t{hi} << 32 | lo;
        return true;
    }
    // n items of at least `each` bytes must fit in what remains.
    bool fits(std::uint64_t n, std::uint64_t each) const { return n <= s_.remaining() / each; }

    static std::uint64_t padded(std::uint64_t n) { return n + (4 - n % 4) % 4; }

    // Bytes per value of a type this format version has; 0 for any other.
    std::uint64_t type_size(std::uint32_t type) const {
        switch (type) {
            case 1:
            case 2:
                return 1;  // byte, char
            case 3:
                return 2;  // short
            case 4:
            case 5:
                return 4;  // int, float
            case 6:
                return 8;  // double
            default:
                break;
        }
        if (!big_) return 0;
        switch (type) {
            case 7:
                return 1;  // ubyte
            case 8:
                return 2;  // ushort
            case 9:
                return 4;  // uint
            case 10:
            case 11:
                return 8;  // int64, uint64
            default:
                return 0;
        }
    }

    Verdict name() {
        std::uint64_t len = 0;
        if (!count(len)) return Verdict::Unknown;
        if (!fits(len, 1)) return Verdict::TooLarge;
        return skip(padded(len)) ? Verdict::Fits : Verdict::Unknown;
    }

    // A list: a tag, a count and the items. A count of 0 is an absent
    // list whatever the tag, as the library reads it.
    Verdict list(std::uint32_t want) {
        std::uint32_t tag = 0;
        std::uint64_t n = 0;
        if (!u32(tag) || !count(n)) return Verdict::Unknown;
        if (n == 0) return Verdict::Fits;
        if (tag != want) return Verdict::Unknown;
        // The smallest item: a name length, then a dimension length; or a
        // type and a value count; or a dimension count, two absent
        // attribute list words, a type, a size and an offset.
        const std::uint64_t cs = count_size();
        const std::uint64_t least = want == kDimension   ? 2 * cs
                                    : want == kAttribute ? cs + 4 + cs
                                                         : cs + cs + 4 + cs + 4 + 8;
        if (!fits(n, least)) return Verdict::TooLarge;
        for (std::uint64_t i = 0; i < n; ++i) {
            const Verdict v = want == kDimension   ? dimension()
                              : want == kAttribute ? attribute()
                                                   : variable();
            if (v != Verdict::Fits) return v;
        }
        return Verdict::Fits;
    }

    Verdict dimension() {
        const Verdict v = name();
        if (v != Verdict::Fits) return v;
        return skip(count_size()) ? Verdict::Fits : Verdict::Unknown;
    }

    Verdict attribute() {
        const Verdict v = name();
        if (v != Verdict::Fits) return v;
        std::uint32_t type = 0;
        std::uint64_t n = 0;
        if (!u32(type) || !count(n)) return Verdict::Unknown;
        const std::uint64_t size = type_size(type);
        if (size == 0) return Verdict::Unknown;
        if (!fits(n, size)) return Verdict::TooLarge;
        return skip(padded(n * size)) ? Verdict::Fits : Verdict::Unknown;
    }

    Verdict variable() {
        Verdict v = name();
        if (v != Verdict::Fits) return v;
        std::uint64_t ndims = 0;
        if (!count(ndims)) return Verdict::Unknown;
        if (!fits(ndims, count_size())) return Verdict::TooLarge;
        if (!skip(ndims * count_size())) return Verdict::Unknown;
        v = list(kAttribute);
        if (v != Verdict::Fits) return v;
        // Type, size (a count) and the data offset (64-bit from CDF-2 on).
        // A type of no size would have the library divide by zero.
        std::uint32_t type = 0;
        if (!u32(type) || type_size(type) == 0) return Verdict::Unknown;
        return skip(count_size() + (offset64_ ? 8 : 4)) ? Verdict::Fits : Verdict::Unknown;
    }

    Source& s_;
    bool big_;
    bool offset64_;
};

std::optional<std::string> judge(Source& s) {
    unsigned char magic[4];
    if (!s.read(magic, 4) || magic[0] != 'C' || magic[1] != 'D' || magic[2] != 'F')
        return std::nullopt;
    if (magic[3] != 1 && magic[3] != 2 && magic[3] != 5) return std::nullopt;
    Header h(s, magic[3]);
    switch (h.check()) {
        case Verdict::Fits:
            return std::nullopt;
        case Verdict::TooLarge:
            return "its header declares more than the file holds";
        // Where this walk loses its way the library would too, or worse,
        // read on in a way of its own: refused as well.
        case Verdict::Unknown:
            break;
    }
    return "its header is damaged or cut short";
}

}  // namespace

std::optional<std::string> classic_header_problem(std::span<const unsigned char> bytes) {
    MemorySource s(bytes);
    return judge(s);
}

std::optional<std::string> classic_header_problem(std::FILE* f) {
    FileSource s(f);
    return judge(s);
}

}  // namespace track::nc
