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
        // Overlong by a hair: one below the first value each length holds
        // (U+07FF in three bytes, U+FFFF in four), beside the first valid.
        {"\xE0\x9F\xBF", FFFD FFFD FFFD, "E0 9F BF: U+07FF in three bytes"},
        {"\xF0\x8F\xBF\xBF", FFFD FFFD FFFD FFFD, "F0 8F BF BF: U+FFFF in four bytes"},
        {"\xE0\xA0\x80\xF0\x90\x80\x80", "\xE0\xA0\x80\xF0\x90\x80\x80", "U+0800 and U+10000, the first of each"},
        {"\xC1\xBF\xC2\x80", FFFD FFFD "\xC2\x80", "C1 BF: U+007F in two bytes; C2 80 the first valid"},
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

// Controls of every kind, and their neighbours that are no controls.
TEST(HoldsControl, EveryKindOfControlAndNothingElse) {
    const struct {
        std::string text;
        bool control;
        const char* what;
    } cases[] = {
        {"", false, "empty"},
        {"SEAMOUNT 2", false, "ASCII"},
        {"M\xC3\xA9t\xC3\xA9o \xE2\x80\x94 \xF0\x9F\x8C\x8A", false, "accents, a dash, an emoji"},
        {std::string("a\0", 2), true, "NUL"},
        {"a\tb", true, "tab"},
        {"a\x1f", true, "U+001F"},
        {"a\x7f", true, "DEL"},
        {"~ ", false, "U+007E, a blank"},
        {"\xC2\x80", true, "U+0080"},
        {"\xC2\x9F", true, "U+009F"},
        {"\xC2\xA0", false, "U+00A0"},
        {"\x9F", true, "a raw C1 byte"},
        {"\xE0\x9F\xBF", true, "an overlong sequence"},
        {"\xD8\x9C", true, "U+061C"},
        {"\xD8\x9B\xD8\x9D", false, "U+061B, U+061D"},
        {"\xE2\x80\x8D", false, "U+200D"},
        {"\xE2\x80\x8E", true, "U+200E"},
        {"\xE2\x80\x8F", true, "U+200F"},
        {"\xE2\x80\x90", false, "U+2010"},
        {"\xE2\x80\xA7", false, "U+2027"},
        {"\xE2\x80\xA8", true, "U+2028"},
        {"\xE2\x80\xA9", true, "U+2029"},
        {"\xE2\x80\xAA", true, "U+202A"},
        {"\xE2\x80\xAE", true, "U+202E"},
        {"\xE2\x80\xAF", false, "U+202F"},
        {"\xE2\x81\xA5", false, "U+2065"},
        {"\xE2\x81\xA6", true, "U+2066"},
        {"\xE2\x81\xA9", true, "U+2069"},
        {"\xE2\x81\xAA", false, "U+206A"},
    };
    for (const auto& c : cases) EXPECT_EQ(miscli::holds_control("x" + c.text + "y"), c.control) << c.what;
}

#undef FFFD

}  // namespace
