#include "miscli/utf8_text.h"

#include <cstddef>

namespace miscli {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

Utf8Sequence next_utf8_sequence(std::string_view s) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {1, true};
    // The continuation bytes a lead needs, and the range of the first of
    // them: narrower after E0 (no overlong), ED (no surrogate), F0 (no
    // overlong) and F4 (nothing past U+10FFFF).
    std::size_t needs = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needs = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needs = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needs = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};  // a continuation byte, C0, C1 or F5..FF
    }
    for (std::size_t k = 1; k <= needs; ++k) {
        if (k >= s.size() || byte(k) < low || byte(k) > high) return {k, false};
        low = 0x80;
        high = 0xBF;
    }
    return {needs + 1, true};
}

namespace {

// True for a well-formed character XML 1.0 does not allow.
bool refused_by_xml(std::string_view character) {
    if (character.size() == 1) {
        const auto c = static_cast<unsigned char>(character[0]);
        return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    }
    return character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF";  // U+FFFE, U+FFFF
}

template <typename Refused>
std::string replaced(std::string_view text, Refused refused) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Sequence s = next_utf8_sequence(text);
        const std::string_view bytes = text.substr(0, s.length);
        if (s.well_formed && !refused(bytes))
            out += bytes;
        else
            out += kReplacement;
        text.remove_prefix(s.length);
    }
    return out;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
    return replaced(text, [](std::string_view) { return false; });
}

std::string xml_text(std::string_view text) { return replaced(text, refused_by_xml); }

namespace {

// The code point of a well-formed sequence.
char32_t code_point(std::string_view character) {
    const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(character[k])); };
    static constexpr char32_t kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = byte(0) & kLeadBits[character.size() - 1];
    for (std::size_t k = 1; k < character.size(); ++k) c = c << 6 | (byte(k) & 0x3F);
    return c;
}

bool control_code_point(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

}  // namespace

bool holds_control(std::string_view text) {
    while (!text.empty()) {
        const Utf8Sequence s = next_utf8_sequence(text);
        if (!s.well_formed || control_code_point(code_point(text.substr(0, s.length)))) return true;
        text.remove_prefix(s.length);
    }
    return false;
}

}  // namespace miscli
