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

TEST(Ucase, OnlyLettersChange) {
    std::string t = "h1Hz{\xe4";
    miscli::ucase(t);
    EXPECT_EQ(t, "H1HZ{\xe4");
    EXPECT_EQ(miscli::ucase('q'), 'Q');
    EXPECT_EQ(miscli::ucase('`'), '`');
}

}  // namespace
