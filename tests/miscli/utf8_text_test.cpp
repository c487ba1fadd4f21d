// Texts made valid UTF-8 for the files other programs read: every kind of
// ill-formed sequence, each maximal subpart one U+FFFD, valid text as it
// was, and the characters XML refuses.
#include "miscli/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// U+FFFD, as a literal that joins its neighbours.
#define FFFD "\xEF\xBF\xBD"

struct Case {
    std::string in;
    std::string out;
    const char* what;
};

// A printable form of bytes for failure messages: "61 80 bf".
std::string hex(const std::string& s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

TEST(ValidUtf8, EachMaximalSubpartIsOneReplacementCharacter) {
    const Case cases[] = {
        // Valid text passes unchanged, at every length and at the edges.
        {"", "", "empty"},
        {"sg664 mission", "sg664 mission", "ASCII"},
        {std::string("a\0b", 3), std::string("a\0b", 3), "NUL is valid UTF-8"},
        {"\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF", "two-byte U+0080, U+07FF"},
        {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
         "three-byte U+0800, U+D7FF, U+E000, U+FFFF"},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "four-byte U+10000, U+10FFFF"},
        {"sg\xE2\x80\x93" "104", "sg\xE2\x80\x93" "104", "an en dash"},
        // Stray continuation bytes: one each.
        {"m\x80\xBFx", "m" FFFD FFFD "x", "80 BF"},
        {"\x80", FFFD, "a lone continuation byte"},
        // Bytes that never start a character.
        {"\xC0\xBC", FFFD FFFD, "overlong '<' (C0 BC)"},
        {"\xC1\xBF", FFFD FFFD, "overlong (C1)"},
        {"\xE0\x80\xAF", FFFD FFFD FFFD, "overlong three-byte '/'"},
        {"\xF0\x80\x80\xAF", FFFD FFFD FFFD FFFD, "overlong four-byte '/'"},
        {"\xF5\x80\x80\x80", FFFD FFFD FFFD FFFD, "F5: beyond U+10FFFF"},
        {"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD, "U+110000"},
        {"\xFE\xFF", FFFD FFFD, "FE FF"},
        // Surrogates are no characters in UTF-8.
        {"\xED\xA0\x80", FFFD FFFD FFFD, "U+D800"},
        {"\xED\xBF\xBF", FFFD FFFD FFFD, "U+DFFF"},
        // Cut short: the bytes that start a valid sequence are one.
        {"\xE2\x82", FFFD, "a three-byte sequence cut at the end"},
        {"\xE2\x82" "A", FFFD "A", "a three-byte sequence cut before a letter"},
        {"\xF0\x9F\x98", FFFD, "a four-byte sequence cut after three"},
        {"\xF0\x9F\x98\xC3\xA9", FFFD "\xC3\xA9", "cut, then a valid character"},
        {"\xC3", FFFD, "a lead byte at the end"},
        // The standard's own example: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
        {"a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
         "a" FFFD FFFD FFFD "b" FFFD "c" FFFD FFFD "d", "the standard's table"},
    };
    for (const Case& c : cases) {
        const std::string got = miscli::valid_utf8(c.in);
        EXPECT_EQ(hex(got), hex(c.out)) << c.what;
        // Once valid, a text stays as it is.
        EXPECT_EQ(miscli::valid_utf8(got), got) << c.what;
    }
}

TEST(XmlText, ControlCharactersAndNoncharactersXmlRefusesBecomeReplacements) {
    const Case cases[] = {
        {"a\tb\nc\rd", "a\tb\nc\rd", "tab, line feed, carriage return stay"},
        {std::string("a\0b\x01\x1F", 5), "a" FFFD "b" FFFD FFFD, "NUL and other controls"},
        {"\x7F\xC2\x85", "\x7F\xC2\x85", "DEL and C1 controls are allowed"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", FFFD FFFD FFFD, "U+FFFE, U+FFFF"},
        {"p664\x01 \xFF<&>", "p664" FFFD " " FFFD "<&>", "a name with a control, a bad byte and markup"},
        {"\xC0\xBC", FFFD FFFD, "overlong '<' stays out"},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(miscli::xml_text(c.in)), hex(c.out)) << c.what;
}

#undef FFFD

}  // namespace
