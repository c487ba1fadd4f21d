// Conversion of texts into code lists, and text measuring.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "qpl/plot.h"
#include "qpl/font/text.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

using namespace std::string_literals;

std::vector<int> codes() {
    return {plot.ajust.codes.begin(), plot.ajust.codes.begin() + plot.ajust.ncodes};
}

std::vector<int> convert(std::string_view text, int start_offset = 0) {
    plot.ofset.offset = start_offset;
    const int n = qpl::chrcod(plot, text, static_cast<int>(text.size()));
    EXPECT_EQ(n, plot.ajust.ncodes);
    return codes();
}

struct EscapeCase {
    std::string text;
    int start_offset;
    std::vector<int> codes;
    int end_offset;
};

TEST(Chrcod, Escapes) {
    const EscapeCase cases[] = {
        // Plain characters, font offsets and the two maps.
        {"Az09+$", 0, {1, 52, 53, 62, 63, 72}, 0},
        {"A b", 120, {121, 1000, 148}, 120},
        {"<!", 312, {385, 416}, 312},
        {"!:;?^A", 240, {422, 420, 421, 423, 1000, 241}, 240},
        {"\x01\x1f\x7f\xe9"s, 0, {1000, 1000, 1000, 1000}, 0},
        {"\\_`", 0, {1000}, 0},  // unknown escape without closing backslash
        // Numeric escapes.
        {"\\0050\\", 0, {-50}, 0},
        {"\\2003\\", 0, {2003}, 0},
        {"\\2000\\\\2020\\", 0, {2000, 2020}, 0},
        {"\\1432\\\\1001\\", 240, {432, 1}, 240},  // no font offset added
        {"\\0001\\\\0499\\", 0, {-1, -499}, 0},
        {"\\0500\\", 0, {1000}, 0},
        {"\\2021\\", 0, {1000}, 0},
        {"\\1000\\", 0, {1000}, 0},
        {"\\0000\\", 0, {1000}, 0},
        {"\\    \\", 0, {1000}, 0},  // all-blank field reads 0
        {"\\ 50 \\", 0, {-50}, 0},   // blanks in the field are ignored
        {"\\+050\\", 0, {-50}, 0},
        {"\\- 50\\", 0, {1000}, 0},      // -50 is out of range
        {"\\5-00\\A", 0, {1000, 1}, 0},  // sign after a digit: not numeric
        {"\\50\\A", 0, {1000, 1}, 0},    // a shorter number is not numeric
        {"\\005", 0, {1000}, 0},         // field cut by the end: not numeric
        {"\\0050", 0, {-50}, 0},         // no closing backslash: rest consumed
        {"\\0050xyz", 0, {-50}, 0},
        // Font escapes.
        {"\\SIM\\A", 120, {1}, 0},
        {"\\sim\\A", 312, {1}, 0},
        {"\\Sim\\A", 0, {90, 1}, 0},  // mixed case is no font name: Sigma
        {"\\CO\\A", 0, {121}, 120},
        {"\\complex\\a", 0, {147}, 120},
        {"\\IT\\x", 0, {290}, 240},
        {"\\it\\A\\DU\\A", 0, {241, 313}, 312},
        {"\\COxyz", 0, {}, 120},  // no closing backslash: rest consumed
        // Backspace, superscripts and subscripts.
        {"e\\BS\\'", 0, {31, 1004, 432}, 0},
        {"e\\bs\\'", 0, {31, 1004, 432}, 0},
        {"e\\BSx'", 0, {31, 1004, 432}, 0},  // no search for the backslash
        {"\\BS", 0, {1004}, 0},
        {"32\\sup{o}N", 0, {56, 55, 1001, 41, 1003, 14}, 0},
        {"H\\SUB{2}O", 0, {8, 1002, 55, 1003, 15}, 0},
        {"}}", 0, {1003, 1003}, 0},
        {"\\SUPx\\", 0, {90}, 0},  // no bracket: capital Sigma
        {"\\sup", 0, {114}, 0},    // small sigma
        // Greek letters.
        {"\\ALPHA\\", 0, {73}, 0},
        {"\\Alpha\\", 0, {73}, 0},
        {"\\alpha\\", 0, {97}, 0},
        {"\\al\\\\a\\", 0, {97, 97}, 0},
        {"\\alpha\\", 240, {217}, 240},  // italic uses Complex Greek
        {"\\alpha\\", 312, {217}, 312},
        {"\\OMEGA\\", 120, {216}, 120},
        {"\\Epsilon\\", 0, {1000}, 0},  // second letter of the other case
        {"\\EPSILON\\\\epsilon\\", 0, {77, 101}, 0},
        {"\\eta\\\\ETA\\\\E\\", 0, {103, 79, 1000}, 0},
        {"\\eta x", 0, {103}, 0},
        {"\\theta\\\\tau\\\\t\\", 0, {104, 115, 1000}, 0},
        {"\\phi\\\\pi\\\\psi\\\\p\\", 0, {117, 112, 119, 1000}, 0},
        {"\\omega\\\\omicron\\\\om\\\\o\\", 0, {120, 111, 1000, 1000}, 0},
        {"\\beta\\\\gamma\\\\delta\\\\zeta\\\\iota\\\\kappa\\", 0, {98, 99, 100, 102, 105, 106}, 0},
        {"\\LAMBDA\\\\MU\\\\NU\\\\XI\\\\RHO\\\\SIGMA\\\\UPSILON\\\\CHI\\",
         0,
         {83, 84, 85, 86, 89, 90, 92, 94},
         0},
        {"\\f\\\\h\\\\j\\\\q\\\\v\\\\w\\\\y\\", 0, {1000, 1000, 1000, 1000, 1000, 1000, 1000}, 0},
        {"\\\\", 0, {1000}, 0},  // double backslash: one blank
        {"\\\\A", 0, {1000, 1}, 0},
        {"\\", 0, {1000}, 0},  // backslash at the end
        {"A\\", 0, {1, 1000}, 0},
        {"\\1", 0, {1000}, 0},
        {"\\p", 0, {1000}, 0},  // comparisons stop at the end of the text
        {"\\OM", 0, {1000}, 0},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(convert(c.text, c.start_offset), c.codes) << c.text;
        EXPECT_EQ(plot.ofset.offset, c.end_offset) << c.text;
    }
    plot.ofset.offset = 0;
}

TEST(Chrcod, CountAndTrailingBlanks) {
    plot.ofset.offset = 0;
    EXPECT_EQ(qpl::chrcod(plot, "AB   ", 5), 2);
    EXPECT_EQ(qpl::chrcod(plot, "     ", 5), 0);
    EXPECT_EQ(qpl::chrcod(plot, "", 0), 0);
    EXPECT_EQ(qpl::chrcod(plot, "ABC", 2), 2);   // only the first n characters
    EXPECT_EQ(qpl::chrcod(plot, "A B", 2), 1);   // ... and their trailing blanks dropped
    EXPECT_EQ(qpl::chrcod(plot, "ABC", 99), 3);  // n beyond the text is the text
    EXPECT_EQ(qpl::chrcod(plot, "ABC", -4), 0);
    EXPECT_EQ(qpl::chrcod(plot, "\\0050\\", 4), 1);  // escape cut by n: not numeric
    EXPECT_EQ(codes(), std::vector<int>{1000});
    EXPECT_EQ(qpl::chrcod(plot, "\\alpha\\ ", 2), 1);  // the name is cut by n too
    EXPECT_EQ(codes(), std::vector<int>{97});
}

TEST(Chrcod, CodeListHoldsAtMost132) {
    plot.ofset.offset = 0;
    const std::string long_text(500, 'A');
    EXPECT_EQ(qpl::chrcod(plot, long_text, 500), qpl::kMaxCodes);
    // The conversion stops when the list is full: a font escape after the
    // 132nd code is not read.
    const std::string text = std::string(132, 'x') + "\\IT\\";
    EXPECT_EQ(qpl::chrcod(plot, text, static_cast<int>(text.size())), qpl::kMaxCodes);
    EXPECT_EQ(plot.ofset.offset, 0);
    const std::string escapes = [] {
        std::string s;
        for (int k = 0; k < 200; ++k) s += "\\sup{";
        return s;
    }();
    EXPECT_EQ(qpl::chrcod(plot, escapes, static_cast<int>(escapes.size())), qpl::kMaxCodes);
    EXPECT_EQ(plot.ajust.codes.back(), 1001);
}

struct JustyCase {
    std::string text;
    float height;
    std::array<float, 4> expected;
};

TEST(Justy, Distances) {
    const float s = 0.21f / 21.0f;  // one font unit at 0.21 inch
    const float t = 0.1f / 21.0f;
    const JustyCase cases[] = {
        {"    ", 0.21f, {0.0f, 0.0f, 0.0f, 0.8f}},
        {" 32\\sup{o}N   ", 0.21f, {0.2f, 0.58125f, 0.9625f, 2.3625f}},
        {"12", 0.1f, {0.0f, 20 * t, 40 * t, 40 * t}},
        {"  A", 0.21f, {40 * s, 49 * s, 58 * s, 58 * s}},
        {"   ", 0.21f, {0, 0, 0, 60 * s}},
        // Backspace after a blank takes back the glyph before the blank.
        {"A \\BS\\", 0.21f, {0, 10 * s, 20 * s, 20 * s + 3 * 20 * s}},
        // Markers and unknown escapes count as blanks.
        {"\\2003\\\\q\\", 0.21f, {0, 0.2f, 0.4f, 0.4f + 7 * 20 * s}},
        // A height escape sets the scale from the new height alone.
        {"\\sup{\\0042\\A}A",
         0.21f,
         {0, (18 * 0.02f + 18 * 0.02f / 0.75f) / 2, 18 * 0.02f + 18 * 0.02f / 0.75f,
          18 * 0.02f + 18 * 0.02f / 0.75f + 9 * 20 * 0.02f / 0.75f}},
        // A close with nothing open is ignored, as in drawing.
        {"}A", 0.21f, {0, 9 * s, 18 * s, 18 * s}},
        // Negative height measures backwards.
        {"A", -0.21f, {0, -9 * s, -18 * s, -18 * s}},
    };
    for (const JustyCase& c : cases) {
        plot.ofset.offset = 0;
        const auto got = qpl::justy(plot, c.height, c.text);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[static_cast<std::size_t>(k)], c.expected[static_cast<std::size_t>(k)],
                        2e-6f)
                << c.text << " entry " << k + 1;
        }
    }
}

TEST(Justy, LeavesCodesAndFont) {
    plot.ofset.offset = 0;
    qpl::justy(plot, 0.21f, " 32\\sup{o}N   ");
    EXPECT_EQ(codes(), (std::vector<int>{1000, 56, 55, 1001, 41, 1003, 14}));
    qpl::justy(plot, 0.21f, "\\CO\\A");
    EXPECT_EQ(plot.ofset.offset, 120);
    EXPECT_EQ(codes(), std::vector<int>{121});
    plot.ofset.offset = 0;
}

// Twenty levels nest; deeper ones, and their closes, do not change the size.
TEST(Justy, NestingBeyondTwentyLevels) {
    std::string text;
    for (int k = 0; k < 25; ++k) text += "\\sup{";
    text += "A";
    for (int k = 0; k < 25; ++k) text += "}";
    text += "A";
    plot.ofset.offset = 0;
    const auto got = qpl::justy(plot, 0.21f, text);
    float deep = 0.01f;
    for (int k = 0; k < 20; ++k) deep *= 0.75f;
    EXPECT_NEAR(got[2], 18 * deep + 18 * 0.01f, 1e-6f);
}

// Any bytes of any length convert and measure within the code list.
TEST(Justy, RandomTexts) {
    std::mt19937 rng(4711);
    const std::string alphabet = "\\\\\\{}}}  supbSUBIT0123-+ AaOoEePpTt\x01\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string text(rng() % 3000, ' ');
        for (char& c : text) {
            c = (rng() % 3 == 0) ? static_cast<char>(rng() % 256)
                                 : alphabet[rng() % alphabet.size()];
        }
        const auto got = qpl::justy(plot, static_cast<float>(rng() % 100) * 0.01f, text);
        ASSERT_GE(plot.ajust.ncodes, 0);
        ASSERT_LE(plot.ajust.ncodes, qpl::kMaxCodes);
        for (float v : got) ASSERT_TRUE(std::isfinite(v)) << text;
        const int o = plot.ofset.offset;
        ASSERT_TRUE(o == 0 || o == 120 || o == 240 || o == 312);
        for (int k = 0; k < plot.ajust.ncodes; ++k) {
            const int code = plot.ajust.codes[static_cast<std::size_t>(k)];
            ASSERT_TRUE((code >= -499 && code <= -1) || (code >= 1 && code <= 432) ||
                        (code >= 1000 && code <= 1004) || (code >= 2000 && code <= 2020))
                << code;
        }
    }
    plot.ofset.offset = 0;
}

}  // namespace
