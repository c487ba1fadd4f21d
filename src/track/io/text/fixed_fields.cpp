#include "track/io/text/fixed_fields.h"

#include <algorithm>
#include <charconv>
#include <cstring>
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

bool parse_real(std::string_view field, int d, float& value) {
    Chars c(field);
    if (c.done()) {
        value = 0.0f;
        return true;
    }
    const bool negative = take_sign(c);
    std::string whole, frac;
    take_digits(c, whole);
    bool point = false;
    if (!c.done() && c.peek() == '.') {
        point = true;
        c.take();
        take_digits(c, frac);
    }
    if (whole.empty() && frac.empty()) return false;

    std::string exp_digits;
    bool exp_negative = false;
    if (!c.done()) {
        const char e = c.peek();
        if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
            c.take();
            exp_negative = take_sign(c);
        } else if (e == '+' || e == '-') {
            exp_negative = take_sign(c);
        } else {
            return false;
        }
        take_digits(c, exp_digits);
        if (exp_digits.empty() || !c.done()) return false;
    }

    if (!point && d > 0) {
        // No point: the last d digits are the fraction.
        const auto nd = static_cast<std::size_t>(d);
        if (whole.size() < nd) whole.insert(0, nd - whole.size(), '0');
        frac = whole.substr(whole.size() - nd);
        whole.resize(whole.size() - nd);
    }

    // Decimal exponent of the leading non-zero digit, to tell an overflow
    // from an underflow; the written exponent saturates well beyond both.
    long long exp10 = 0;
    for (char ch : exp_digits) {
        exp10 = std::min(exp10 * 10 + (ch - '0'), 1000000LL);
    }
    if (exp_negative) exp10 = -exp10;
    const std::size_t nz_whole = whole.find_first_not_of('0');
    const std::size_t nz_frac = frac.find_first_not_of('0');
    long long lead;
    if (nz_whole != std::string::npos) {
        lead = static_cast<long long>(whole.size() - nz_whole);
    } else if (nz_frac != std::string::npos) {
        lead = -static_cast<long long>(nz_frac);
    } else {
        value = negative ? -0.0f : 0.0f;
        return true;
    }

    std::string text = whole.empty() ? "0" : whole;
    text += '.';
    text += frac;
    if (!exp_digits.empty()) {
        text += exp_negative ? "e-" : "e";
        text += exp_digits;
    }
    const char* end = text.data() + text.size();
    float v = 0.0f;
    auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (ptr != end) return false;
    if (ec == std::errc::result_out_of_range) {
        if (exp10 + lead > 0) return false;  // too large for a float
        v = 0.0f;                            // too small: reads as zero
    } else if (ec != std::errc()) {
        return false;
    }
    value = negative ? -v : v;
    return true;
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

LineSource::Got LineSource::next() {
    len_ = 0;
    bool any = false;     // a byte of this line has been seen
    bool cut = false;     // the line is longer than the kept columns
    std::size_t scanned = 0;
    for (;;) {
        if (pos_ == end_ && !refill()) {
            if (std::ferror(file_)) return Got::Error;
            if (!any) return Got::End;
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
        if (scanned > kLongestLine) return Got::Error;
        if (nl) {
            ++pos_;
            break;
        }
    }
    // A CR past the kept columns lies beyond every field anyway.
    if (!cut && len_ > 0 && line_[len_ - 1] == '\r') --len_;
    return Got::Line;
}

}  // namespace track::fixed
