#include "miscli/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string trimmed_text(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    std::string s = fixed_text(value, decimals);
    if (s.empty()) return "0";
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

long unit_byte(float component) { return std::lround(std::clamp(component, 0.0f, 1.0f) * 255.0f); }

}  // namespace miscli
