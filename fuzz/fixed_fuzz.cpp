// Fixed-column fields on any bytes: field cutting stays inside the line,
// integers agree with a plain long-hand reading, reals are finite, and
// every answer and value is the one the long way (digits copied into
// strings, std::from_chars) gives, bit for bit; check_real accepts what
// parse_real reads.
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fixed_reference.h"
#include "fuzz_input.h"
#include "track/io/text/fixed_fields.h"

namespace {

// Blanks dropped, then an optional sign and at least one digit; nothing
// for any other form or a value outside 32 bits. All blanks read as 0.
std::optional<int> long_hand_int(std::string_view field) {
    long long v = 0;
    bool negative = false, sign = false, digits = false;
    for (const char c : field) {
        if (c == ' ') continue;
        if ((c == '+' || c == '-') && !sign && !digits) {
            sign = true;
            negative = c == '-';
        } else if (c >= '0' && c <= '9') {
            digits = true;
            v = v * 10 + (c - '0');
            if (v > 1LL + INT_MAX) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (sign && !digits) return std::nullopt;
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return std::nullopt;
    return static_cast<int>(v);
}

void check_field(std::string_view f, int decimals) {
    int i = 12345;
    const bool int_ok = track::fixed::parse_int(f, i);
    const std::optional<int> expected = long_hand_int(f);
    fuzz::require(int_ok == expected.has_value(), "integer accepted exactly when well formed");
    if (int_ok) fuzz::require(i == *expected, "integer value");

    float r = 0.0f;
    const bool real_ok = track::fixed::parse_real(f, decimals, r);
    if (real_ok) fuzz::require(std::isfinite(r), "real is finite");
    // A well-formed integer field is a well-formed real field too.
    if (int_ok) fuzz::require(track::fixed::parse_real(f, decimals, r), "integer reads as a real");

    float long_way = 0.0f;
    r = 0.0f;
    const bool long_ok = fixed_reference::parse_real(f, decimals, long_way);
    fuzz::require(real_ok == long_ok, "real accepted as the long way accepts it");
    track::fixed::parse_real(f, decimals, r);
    fuzz::require(std::bit_cast<std::uint32_t>(r) == std::bit_cast<std::uint32_t>(long_way),
                  "real value bit for bit the long way's");
    fuzz::require(track::fixed::check_real(f, decimals) == real_ok, "check_real accepts what parse_real reads");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    const int decimals = static_cast<int>(in.byte() % 12);
    const int first = static_cast<int>(in.byte()) - 8;
    const int width = static_cast<int>(in.byte()) - 8;
    const std::string_view line = in.rest();

    const std::string_view f = track::fixed::field(line, first, width);
    if (!f.empty()) {
        fuzz::require(f.data() >= line.data() && f.data() + f.size() <= line.data() + line.size(),
                      "field inside its line");
        fuzz::require(f.data() == line.data() + (first - 1) && f.size() <= static_cast<std::size_t>(width),
                      "field starts at its first column and is at most width long");
    }
    check_field(f, decimals);
    check_field(line, decimals);
    return 0;
}
