// Fixed-column fields read the long way, as the science reader once read
// them: the digits copied into strings, the value converted by
// std::from_chars over "WHOLE.FRAC[e[-]EXP]". The tests and the fixed
// fuzz target hold track::fixed's in-place reading to it, value for value
// and bit for bit.
#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace fixed_reference {

namespace detail {

// Walks a field skipping blanks, so that "- 1 2" reads like "-12".
class Chars {
public:
    // From here on i_ stands on a non-blank character or at the end, and take keeps it so. A field
    // of blanks only is therefore done at once. The text is only viewed and must outlive this
    // object.
    explicit Chars(std::string_view f) : f_(f) { skip(); }
    bool done() const { return i_ == f_.size(); }
    // Call only when done() is false; there is no bounds check.
    char peek() const { return f_[i_]; }
    void take() {
        ++i_;
        skip();
    }

private:
    // Only the space character is skipped; a tab stays and makes the field unreadable.
    void skip() {
        while (i_ < f_.size() && f_[i_] == ' ') ++i_;
    }
    std::string_view f_;
    std::size_t i_ = 0;
};

// True only for a minus; a plus is taken and gives false, like no sign at all. At most one sign is
// taken, so the second one in "--5" gets the field refused.
inline bool take_sign(Chars& c) {
    if (c.done()) return false;
    const char s = c.peek();
    if (s != '+' && s != '-') return false;
    c.take();
    return s == '-';
}

inline void take_digits(Chars& c, std::string& out) {
    while (!c.done() && c.peek() >= '0' && c.peek() <= '9') {
        out += c.peek();
        c.take();
    }
}

// The digits stay text so that the value is rounded once, in the final conversion. The point flag
// tells "12." from "12", which matters when decimals are implied.
struct RealParts {
    bool negative = false;
    std::string whole, frac;
    bool point = false;
    bool exp_negative = false;
    std::string exp_digits;
};

// On false, r may be partly filled and must not be used.
inline bool split_real(Chars& c, RealParts& r) {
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
        // A sign alone can start the exponent: "1.5+3" is 1.5e3.
        r.exp_negative = take_sign(c);
    } else {
        return false;
    }
    take_digits(c, r.exp_digits);
    return !r.exp_digits.empty() && c.done();
}

// Gives n where the value is 0.ddd times ten to the n with a nonzero first d: 2 for "12.5", -2 for
// "0.004". Nothing is returned when every digit is zero.
inline std::optional<long long> leading_exponent(const RealParts& r) {
    long long exp10 = 0;
    // The cap keeps a long row of exponent digits from overflowing.
    for (char ch : r.exp_digits) exp10 = std::min(exp10 * 10 + (ch - '0'), 1000000LL);
    if (r.exp_negative) exp10 = -exp10;
    const std::size_t nz_whole = r.whole.find_first_not_of('0');
    if (nz_whole != std::string::npos) return exp10 + static_cast<long long>(r.whole.size() - nz_whole);
    const std::size_t nz_frac = r.frac.find_first_not_of('0');
    if (nz_frac != std::string::npos) return exp10 - static_cast<long long>(nz_frac);
    return std::nullopt;
}

inline bool convert_real(const RealParts& r, float& value) {
    const std::optional<long long> lead = leading_exponent(r);
    // Zero is settled before the exponent counts, so "0E999" is zero, and "-0" keeps its sign.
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
    // from_chars reports too large and too small alike, and the leading exponent tells them apart:
    // "1E60" gives 61 and is refused, "1E-60" gives -59 and becomes zero.
    if (ec == std::errc::result_out_of_range) {
        if (*lead > 0) return false;
        v = 0.0f;
    } else if (ec != std::errc()) {
        return false;
    }
    value = r.negative ? -v : v;
    return true;
}

}  // namespace detail

// A blank field reads as 0. On false, value is left as it was.
inline bool parse_int(std::string_view field, int& value) {
    detail::Chars c(field);
    if (c.done()) {
        value = 0;
        return true;
    }
    std::string digits;
    // Only a minus is copied, because from_chars accepts no leading plus.
    if (detail::take_sign(c)) digits.push_back('-');
    const std::size_t first_digit = digits.size();
    detail::take_digits(c, digits);
    if (!c.done() || digits.size() == first_digit) return false;
    const char* end = digits.data() + digits.size();
    int v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), end, v);
    if (ec != std::errc() || ptr != end) return false;
    value = v;
    return true;
}

inline bool parse_real(std::string_view field, int d, float& value) {
    detail::Chars c(field);
    if (c.done()) {
        value = 0.0f;
        return true;
    }
    detail::RealParts r;
    if (!detail::split_real(c, r)) return false;
    // Without a written point the last d digits are the fraction: with d = 2, "125" is 1.25, and
    // "5" is first padded to "05" and gives 0.05. The padding also keeps the subtractions below
    // from wrapping. An exponent still applies afterwards, so "125E1" is 12.5.
    if (!r.point && d > 0) {
        const auto nd = static_cast<std::size_t>(d);
        if (r.whole.size() < nd) r.whole.insert(0, nd - r.whole.size(), '0');
        r.frac = r.whole.substr(r.whole.size() - nd);
        r.whole.resize(r.whole.size() - nd);
    }
    return detail::convert_real(r, value);
}

}  // namespace fixed_reference
