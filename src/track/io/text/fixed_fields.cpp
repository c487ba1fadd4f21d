#include "track/io/text/fixed_fields.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

namespace track::fixed {

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Walks a field skipping blanks, so that "- 1 2" reads like "-12".
class Chars {
public:
    explicit Chars(std::string_view f) : f_(f) { skip(); }
    bool done() const { return i_ == f_.size(); }
    char peek() const { return f_[i_]; }
    void take() {
        ++i_;
        skip();
    }

private:
    void skip() {
        while (i_ < f_.size() && f_[i_] == ' ') ++i_;
    }
    std::string_view f_;
    std::size_t i_ = 0;
};

// An optional sign; true for '-'.
bool take_sign(Chars& c) {
    if (c.done()) return false;
    const char s = c.peek();
    if (s != '+' && s != '-') return false;
    c.take();
    return s == '-';
}

void take_digits(Chars& c, std::string& out) {
    while (!c.done() && is_digit(c.peek())) {
        out += c.peek();
        c.take();
    }
}

}  // namespace

bool parse_int(std::string_view field, int& value) {
    Chars c(field);
    if (c.done()) {
        value = 0;
        return true;
    }
    std::string digits;
    if (take_sign(c)) digits.push_back('-');
    const std::size_t first_digit = digits.size();
    take_digits(c, digits);
    if (!c.done() || digits.size() == first_digit) return false;
    const char* end = digits.data() + digits.size();
    int v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), end, v);
    if (ec != std::errc() || ptr != end) return false;
    value = v;
    return true;
}

namespace {

// The parts of a real field as written, blanks left out.
struct RealParts {
    bool negative = false;
    std::string whole, frac;  // digits before and after the point
    bool point = false;
    bool exp_negative = false;
    std::string exp_digits;   // empty without an exponent
};

// Splits a non-blank field into its parts; false when it is not of the form.
bool split_real(Chars& c, RealParts& r) {
    r.negative = take_sign(c);
    take_digits(c, r.whole);
    if (!c.done() && c.peek() == '.') {
        r.point = true;
        c.take();
        take_digits(c, r.frac);
    }
    if (r.whole.empty() && r.frac.empty()) return false;
    if (c.done()) return true;
    const char e = c.peek();
    if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
        c.take();
        r.exp_negative = take_sign(c);
    } else if (e == '+' || e == '-') {
        r.exp_negative = take_sign(c);
    } else {
        return false;
    }
    take_digits(c, r.exp_digits);
    return !r.exp_digits.empty() && c.done();
}

// Decimal exponent of the leading non-zero digit of whole.frac times the
// written exponent, to tell an overflow from an underflow (the written
// exponent saturates well beyond both); nullopt when every digit is zero.
std::optional<long long> leading_exponent(const RealParts& r) {
    long long exp10 = 0;
    for (char ch : r.exp_digits) exp10 = std::min(exp10 * 10 + (ch - '0'), 1000000LL);
    if (r.exp_negative) exp10 = -exp10;
    const std::size_t nz_whole = r.whole.find_first_not_of('0');
    if (nz_whole != std::string::npos) return exp10 + static_cast<long long>(r.whole.size() - nz_whole);
    const std::size_t nz_frac = r.frac.find_first_not_of('0');
    if (nz_frac != std::string::npos) return exp10 - static_cast<long long>(nz_frac);
    return std::nullopt;
}

// The value of the parts, rounded once to a float.
bool convert_real(const RealParts& r, float& value) {
    const std::optional<long long> lead = leading_exponent(r);
    if (!lead) {
        value = r.negative ? -0.0f : 0.0f;
        return true;
    }
    std::string text = r.whole.empty() ? "0" : r.whole;
    text += '.';
    text += r.frac;
    if (!r.exp_digits.empty()) {
        text += r.exp_negative ? "e-" : "e";
        text += r.exp_digits;
    }
    const char* end = text.data() + text.size();
    float v = 0.0f;
    auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (ptr != end) return false;
    if (ec == std::errc::result_out_of_range) {
        if (*lead > 0) return false;  // too large for a float
        v = 0.0f;                     // too small: reads as zero
    } else if (ec != std::errc()) {
        return false;
    }
    value = r.negative ? -v : v;
    return true;
}

}  // namespace

bool parse_real(std::string_view field, int d, float& value) {
    Chars c(field);
    if (c.done()) {
        value = 0.0f;
        return true;
    }
    RealParts r;
    if (!split_real(c, r)) return false;
    if (!r.point && d > 0) {
        // No point: the last d digits are the fraction.
        const auto nd = static_cast<std::size_t>(d);
        if (r.whole.size() < nd) r.whole.insert(0, nd - r.whole.size(), '0');
        r.frac = r.whole.substr(r.whole.size() - nd);
        r.whole.resize(r.whole.size() - nd);
    }
    return convert_real(r, value);
}

std::string_view field(std::string_view line, int first, int width) {
    const auto start = static_cast<std::size_t>(first - 1);
    if (first < 1 || width <= 0 || start >= line.size()) return {};
    return line.substr(start, static_cast<std::size_t>(width));
}

bool LineSource::refill() {
    pos_ = 0;
    end_ = std::fread(buf_.data(), 1, buf_.size(), file_);
    return end_ > 0;
}

LineSource::Status LineSource::next() {
    len_ = 0;
    bool any = false;     // a byte of this line has been seen
    bool cut = false;     // the line is longer than the kept columns
    std::size_t scanned = 0;
    for (;;) {
        if (pos_ == end_ && !refill()) {
            if (std::ferror(file_)) return Status::error;
            if (!any) return Status::end;
            break;  // a last line without a line end
        }
        any = true;
        const char* start = buf_.data() + pos_;
        const std::size_t avail = end_ - pos_;
        const void* nl = std::memchr(start, '\n', avail);
        const std::size_t n = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : avail;
        const std::size_t keep = std::min(n, line_.size() - len_);
        std::memcpy(line_.data() + len_, start, keep);
        len_ += keep;
        if (keep < n) cut = true;
        pos_ += n;
        scanned += n;
        if (scanned > kLongestLine) return Status::error;
        if (nl) {
            ++pos_;
            break;
        }
    }
    // A CR past the kept columns lies beyond every field anyway.
    if (!cut && len_ > 0 && line_[len_ - 1] == '\r') --len_;
    return Status::line;
}

}  // namespace track::fixed
