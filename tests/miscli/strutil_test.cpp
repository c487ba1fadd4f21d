#include "miscli/strutil.h"

#include <gtest/gtest.h>

namespace {

struct LjustnCase {
    const char* in;
    const char* out;
    int n;
};

TEST(Ljustn, Cases) {
    const LjustnCase cases[] = {
        {"  12    ", "12      ", 2},  // dive label field
        {"ab c  ", "ab c  ", 4},      // no leading blanks: unchanged
        {"    ", "    ", 0},          // all blank
        {" a b", "a b ", 3},          // inner blanks stay
        {"x", "x", 1},
    };
    for (const auto& c : cases) {
        std::string t = c.in;
        EXPECT_EQ(miscli::ljustn(t), c.n) << c.in;
        EXPECT_EQ(t, c.out) << c.in;
    }
}

TEST(TrimRight, DropsTrailingBlanksOnly) {
    EXPECT_EQ(miscli::trim_right("  a b   "), "  a b");
    EXPECT_EQ(miscli::trim_right("    "), "");
    EXPECT_EQ(miscli::trim_right("x\t"), "x\t");
}

// The mission's name as the web page's title and the KML file give it,
// from a name field (blank padded), a command line or a folder's path.
TEST(LastName, NameOfTheMissionFromWhatWasGiven) {
    const struct {
        const char* given;
        const char* name;
    } cases[] = {
        {"p5400001.SCI                            ", "p5400001.SCI"},  // the dialogue's padding
        {"data/sg664/", "sg664"},                                       // a folder, slash after it
        {"/missions/sg664//  ", "sg664"},
        {"  sg104 mission 7\t", "sg104 mission 7"},  // inner blanks stay
        {"dir/ odd name ", "odd name"},
        {"/", "/"},
        {"///", "/"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(miscli::last_name(c.given), c.name) << '"' << c.given << '"';
}

TEST(Ucase, OnlyLettersChange) {
    std::string t = "h1Hz{\xe4";
    miscli::ucase(t);
    EXPECT_EQ(t, "H1HZ{\xe4");
    EXPECT_EQ(miscli::ucase('q'), 'Q');
    EXPECT_EQ(miscli::ucase('`'), '`');
}

}  // namespace
