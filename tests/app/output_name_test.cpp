// Output names after the last dive: each directive, the percent sign, and
// every malformed "%" refused before anything is read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// Two patterns that can give one file over the run's dives: the first
// such file, the two patterns in their order and the dive of each.
TEST(OutputName, PatternsThatMeetOverTheDivesCollide) {
    using V = std::vector<std::string>;
    const struct {
        V patterns;
        int first, last;
        std::optional<track::NameCollision> want;
    } cases[] = {
        {V{"o/a%d.csv", "o/a1%d.csv"}, 1, 150, track::NameCollision{"o/a11.csv", 0, 1, 11, 1}},
        // Dives 1..10 alone never meet: a1%d gives a11 only at dive 1, a%d
        // gives a11 only at dive 11.
        {V{"o/a%d.csv", "o/a1%d.csv"}, 1, 10, std::nullopt},
        {V{"o/a%d.csv", "o/a1%d.csv"}, 2, 150, track::NameCollision{"o/a12.csv", 0, 1, 12, 2}},
        {V{"dv%04d.png", "dv%d.png"}, 1, 5000, track::NameCollision{"dv1000.png", 0, 1, 1000, 1000}},
        {V{"dv%04d.png", "dv%d.png"}, 1, 999, std::nullopt},
        {V{"d%d.png", "d%d.csv", "t.csv", "-"}, 1, 3000, std::nullopt},
        // A name without a dive is one file for all of them.
        {V{"o/a%d.csv", "o/./a42.csv"}, 1, 150, track::NameCollision{"o/a42.csv", 0, 1, 42, 1}},
        {V{"o/a42.csv", "o/a%d.csv"}, 1, 150, track::NameCollision{"o/a42.csv", 0, 1, 1, 42}},
        {V{"o/a42.csv", "o/a%d.csv"}, 43, 150, std::nullopt},
        {V{"%d%%.csv", "%d%%%%.csv"}, 1, 100, std::nullopt},
        {V{"a.csv", "./a.csv"}, 1, 1, track::NameCollision{"a.csv", 0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const auto got = track::colliding_names(c.patterns, c.first, c.last);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.patterns[0] << " " << c.patterns[1] << " " << c.last;
        if (!got) continue;
        EXPECT_EQ(got->name, c.want->name);
        EXPECT_EQ(got->first_pattern, c.want->first_pattern) << got->name;
        EXPECT_EQ(got->second_pattern, c.want->second_pattern) << got->name;
        EXPECT_EQ(got->first_dive, c.want->first_dive) << got->name;
        EXPECT_EQ(got->second_dive, c.want->second_dive) << got->name;
    }
}

}  // namespace
