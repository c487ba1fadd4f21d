// Output names after the last dive: each directive, the percent sign, and
// every malformed "%" refused before anything is read.
#include <gtest/gtest.h>

#include "track/app/output_name.h"

namespace {

TEST(OutputName, DirectivesBecomeTheDive) {
    const struct {
        const char* pattern;
        int dive;
        const char* name;
    } cases[] = {
        {"plots/dv%04d_track.webp", 42, "plots/dv0042_track.webp"},
        {"dv%04d.png", 12345, "dv12345.png"},  // wider than N: all digits
        {"%d.csv", 7, "7.csv"},
        {"%01d-%09d.eps", 3, "3-000000003.eps"},
        {"100%%_%d.png", 5, "100%_5.png"},
        {"%%d.png", 5, "%d.png"},  // an escaped percent starts no directive
        {"map.png", 9, "map.png"},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(track::output_pattern_fault(c.pattern), "") << c.pattern;
        EXPECT_EQ(track::output_name(c.pattern, c.dive), c.name) << c.pattern;
    }
}

// --each-dive needs a name of its own for every dive.
TEST(OutputName, NamesTheDive) {
    const struct {
        const char* pattern;
        bool names;
    } cases[] = {
        {"dv%04d.png", true}, {"%d", true}, {"a%%%d.csv", true}, {"100%%.png", false},
        {"%%d.png", false},   {"map.png", false}, {"", false}, {"%%%%%01d", true},
    };
    for (const auto& c : cases) EXPECT_EQ(track::names_dive(c.pattern), c.names) << c.pattern;
}

TEST(OutputName, OtherPercentsAreRefused) {
    for (const char* p : {"%", "a%.png", "%s.png", "%4d.png", "%00d.png", "%010d.png", "%0d.png", "%x%d.png",
                          "%04i.png", "%%%.png", "map%"}) {
        EXPECT_NE(track::output_pattern_fault(p), "") << p;
    }
}

}  // namespace
