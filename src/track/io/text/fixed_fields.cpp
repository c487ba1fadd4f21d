#include "track/io/text/fixed_fields.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

namespace track::fixed {

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The fields are walked in place: blanks anywhere are skipped, so that
// "- 1 2" reads like "-12", and no digit is copied unless a real is
// converted.

// Past the blanks from i.
std::size_t skip_blanks(std::string_view f, std::size_t i) {
    while (i < f.size() && f[i] == ' ') ++i;
    return i;
}

// An optional sign at i (blanks after it skipped); true for '-'.
bool take_sign(std::string_view f, std::size_t& i) {
    if (i == f.size() || (f[i] != '+' && f[i] != '-')) return false;
    const bool negative = f[i] == '-';
    i = skip_blanks(f, i + 1);
    return negative;
}

// A run of digits at i, blanks among and after them skipped.
struct Digits {
    std::string_view span;  // from the first digit to the last, blanks inside included
    std::size_t count = 0;  // the digits in it
};

Digits take_digits(std::string_view f, std::size_t& i) {
    const std::size_t start = i;
    std::size_t last = i;
    Digits d;
    while (i < f.size()) {
        if (is_digit(f[i])) {
            ++d.count;
            last = ++i;
        } else if (f[i] == ' ') {
            ++i;
        } else {
            break;
        }
    }
    d.span = f.substr(start, last - start);
    return d;
}

// The written exponent saturates here, well beyond a float's range either
// way, so that any number of exponent digits can be weighed.
constexpr long long kExponentCap = 1000000;

// A real field of the form, as written: where its parts lie.
struct RealForm {
    bool negative = false;
    bool point = false;
    bool exp_negative = false;
    Digits whole, frac, exp;  // before and after the point, exponent (count 0: none)
    long long exp10 = 0;      // the exponent's value, saturated at kExponentCap, signed
    // Index of the first non-zero digit among the whole then the fraction
    // digits; npos when every digit is zero.
    std::size_t first_nonzero = std::string_view::npos;
};

// The first non-zero digit of a run, counted from the run's first digit.
std::size_t first_nonzero(const Digits& d) {
    std::size_t k = 0;
    for (const char c : d.span) {
        if (c == ' ') continue;
        if (c != '0') return k;
        ++k;
    }
    return std::string_view::npos;
}

// Takes a non-blank field apart (i at its first non-blank); false when it
// is not of the form.
bool split_real(std::string_view f, std::size_t i, RealForm& r) {
    r.negative = take_sign(f, i);
    r.whole = take_digits(f, i);
    if (i < f.size() && f[i] == '.') {
        r.point = true;
        i = skip_blanks(f, i + 1);
        r.frac = take_digits(f, i);
    }
    if (r.whole.count == 0 && r.frac.count == 0) return false;
    if (i < f.size()) {
        const char e = f[i];
        if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
            i = skip_blanks(f, i + 1);
            r.exp_negative = take_sign(f, i);
        } else if (e == '+' || e == '-') {
            r.exp_negative = take_sign(f, i);
        } else {
            return false;
        }
        r.exp = take_digits(f, i);
        if (r.exp.count == 0 || i != f.size()) return false;
        for (const char c : r.exp.span)
            if (c != ' ') r.exp10 = std::min(r.exp10 * 10 + (c - '0'), kExponentCap);
        if (r.exp_negative) r.exp10 = -r.exp10;
    }
    if (const std::size_t w = first_nonzero(r.whole); w != std::string_view::npos) {
        r.first_nonzero = w;
    } else if (const std::size_t g = first_nonzero(r.frac); g != std::string_view::npos) {
        r.first_nonzero = r.whole.count + g;
    }
    return true;
}

// How many of the mantissa's digits (the whole then the fraction digits)
// stand before the point: without a point and with d > 0 the last d are
// the fraction, and fewer than d digits stand behind leading zeros (a
// negative count).
long long digits_before_point(const RealForm& r, int d) {
    const auto whole = static_cast<long long>(r.whole.count);
    return !r.point && d > 0 ? whole - d : whole;
}

// Decimal exponent of the leading non-zero digit times the written
// exponent (the value lies in [10^(e-1), 10^e)), to tell an overflow from
// an underflow; only for a value with a non-zero digit.
long long leading_exponent(const RealForm& r, long long before_point) {
    return r.exp10 + before_point - static_cast<long long>(r.first_nonzero);
}

// Appends the non-blank characters of a digit run.
char* put_digits(char* out, const Digits& d) {
    for (const char c : d.span)
        if (c != ' ') *out++ = c;
    return out;
}

// The value of the parts, rounded once to a float: the digits are laid
// out as "WHOLE.FRAC[e[-]EXP]" ("0" for an empty whole part, the implied
// decimals moved behind the point, the exponent's digits as written) and
// converted by std::from_chars.
bool convert_real(const RealForm& r, int d, float& value) {
    if (r.first_nonzero == std::string_view::npos) {
        value = r.negative ? -0.0f : 0.0f;
        return true;
    }
    const long long before = digits_before_point(r, d);
    const std::size_t mantissa = r.whole.count + r.frac.count;
    const std::size_t zeros = before < 0 ? static_cast<std::size_t>(-before) : 0;
    const std::size_t size = mantissa + zeros + 2 + (r.exp.count > 0 ? 2 + r.exp.count : 0);
    char small[96];
    std::string large;
    char* const text = size <= sizeof small ? small : (large.resize(size), large.data());
    char* out = text;
    if (before <= 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, zeros, '0');
        out = put_digits(put_digits(out, r.whole), r.frac);
    } else {
        // The point goes after the first `before` digits, all of them
        // whole digits (before is at most their count).
        const auto point_after = static_cast<std::size_t>(before);
        std::size_t k = 0;
        for (const char c : r.whole.span) {
            if (c == ' ') continue;
            *out++ = c;
            if (++k == point_after) *out++ = '.';
        }
        out = put_digits(out, r.frac);
    }
    if (r.exp.count > 0) {
        *out++ = 'e';
        if (r.exp_negative) *out++ = '-';
        out = put_digits(out, r.exp);
    }
    float v = 0.0f;
    auto [ptr, ec] = std::from_chars(text, out, v, std::chars_format::general);
    if (ptr != out) return false;
    if (ec == std::errc::result_out_of_range) {
        if (leading_exponent(r, before) > 0) return false;  // too large for a float
        v = 0.0f;                                          // too small: reads as zero
    } else if (ec != std::errc()) {
        return false;
    }
    value = r.negative ? -v : v;
    return true;
}

}  // namespace

bool parse_int(std::string_view field, int& value) {
    std::size_t i = skip_blanks(field, 0);
    if (i == field.size()) {
        value = 0;
        return true;
    }
    const bool negative = take_sign(field, i);
    // Digits accumulate up to one past the largest magnitude (that of the
    // least int); more is refused at once.
    constexpr long long kLimit = 2147483648LL;
    long long v = 0;
    std::size_t digits = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c == ' ') continue;
        if (!is_digit(c)) return false;
        ++digits;
        v = v * 10 + (c - '0');
        if (v > kLimit) return false;
    }
    if (digits == 0) return false;
    if (negative) v = -v;
    if (v > kLimit - 1) return false;
    value = static_cast<int>(v);
    return true;
}

bool parse_real(std::string_view field, int d, float& value) {
    const std::size_t i = skip_blanks(field, 0);
    if (i == field.size()) {
        value = 0.0f;
        return true;
    }
    RealForm r;
    if (!split_real(field, i, r)) return false;
    return convert_real(r, d, value);
}

namespace {

// The form of a real field without an exponent, in one pass: true when
// the field is one ([sign] digits [. digits], at least one digit, blanks
// anywhere); false when it is not or has an exponent (or anything else)
// after its mantissa.
bool plain_real_form(std::string_view f) {
    std::size_t i = 0;
    const std::size_t n = f.size();
    while (i < n && f[i] == ' ') ++i;
    if (i < n && (f[i] == '+' || f[i] == '-')) ++i;
    bool digit = false;
    for (; i < n; ++i) {
        if (is_digit(f[i])) {
            digit = true;
        } else if (f[i] != ' ') {
            break;
        }
    }
    if (i < n && f[i] == '.') {
        for (++i; i < n; ++i) {
            if (is_digit(f[i])) {
                digit = true;
            } else if (f[i] != ' ') {
                break;
            }
        }
    }
    return digit && i == n;
}

}  // namespace

bool check_real(std::string_view field, int d) {
    // Without an exponent the leading digit stands at most field.size()
    // places before the point: a field that short holds no value too large.
    constexpr std::size_t kShortField = 38;
    if (field.size() <= kShortField && plain_real_form(field)) return true;
    const std::size_t i = skip_blanks(field, 0);
    if (i == field.size()) return true;
    RealForm r;
    if (!split_real(field, i, r)) return false;
    if (r.first_nonzero == std::string_view::npos) return true;  // zero
    // Below 1E38 a float holds it (or it reads as zero); from 1E39 up it is
    // too large. A saturated exponent misplaces the leading digit: convert.
    if (r.exp10 != kExponentCap && r.exp10 != -kExponentCap) {
        const long long lead = leading_exponent(r, digits_before_point(r, d));
        if (lead <= 38) return true;
        if (lead >= 40) return false;
    }
    float v = 0.0f;
    return convert_real(r, d, v);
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
