/*
 * Converts numbers to text through std::to_chars, which ignores the locale, into buffers on the
 * stack. The fixed form is the base: trimming, rounding and columns start from its text, so they
 * agree on the digits. Columns switch to the shortest form where a double is too coarse for the
 * decimals asked.
 */
#include "miscli/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace miscli {

namespace {

// Room for any finite double in fixed notation with a few decimals.
constexpr std::size_t kFixedRoom = 400;

}  // namespace

std::string fixed_text(double value, int decimals) {
    char buf[kFixedRoom];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "";
    std::string s(buf, end);
    // "-0.00" holds nothing but these characters and loses its minus; "-0.13" keeps it.
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string trimmed_text(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    std::string s = fixed_text(value, decimals);
    if (s.empty()) return "0";
    // Without a point the zeros are significant: "100" must not become "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::string shortest_text(float value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string number_text(double value) {
    if (!std::isfinite(value)) return "";
    char buf[32];
    // + 0.0: a negative zero is a zero.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value + 0.0);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

double rounded(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    // Through the text, so that the number is the one the column shows.
    const std::string s = fixed_text(value, decimals);
    double out = value;
    // If nothing can be parsed, out keeps the original value.
    std::from_chars(s.data(), s.data() + s.size(), out);
    return out + 0.0;
}

std::string column_text(double value, int decimals) {
    if (!std::isfinite(value)) return "";
    const double magnitude = std::fabs(value);
    // Near 1e14 doubles lie 0.015625 apart: two decimals give "1e+14", one decimal the fixed form.
    const double spacing = std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
    if (spacing > std::pow(10.0, -decimals)) return number_text(value);
    return fixed_text(value, decimals);
}

long unit_byte(float component) { return std::lround(std::clamp(component, 0.0f, 1.0f) * 255.0f); }

}  // namespace miscli
