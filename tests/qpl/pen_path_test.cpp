// The pen shared by the line-drawing devices, under the rules of each: the
// hard copy (every move written, lines go on from the pen), the picture
// files (lines go on from the last line's end) and the window (lines go on
// from the pen, moves only before lines). A box of 10 each way.
#include "qpl/devices/pen_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qpl::PenPath;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kLift = -12345.0;  // a step that stands for lift()

struct Call {
    double x, y;
    bool draw;
};

const PenPath::Rules kRules[] = {
    {10.0, PenPath::Moves::each, PenPath::GoOn::from_pen},
    {10.0, PenPath::Moves::before_lines, PenPath::GoOn::from_line_end},
    {10.0, PenPath::Moves::before_lines, PenPath::GoOn::from_pen},
};
const char* const kRuleNames[] = {"hard copy", "picture file", "window"};

// What the calls put out: "M x,y" for a move, "L x,y" for a line.
std::string run(const PenPath::Rules& rules, const std::vector<Call>& calls) {
    PenPath pen(rules);
    pen.reset(0.0, 0.0, false);
    std::ostringstream out;
    for (const Call& c : calls) {
        if (c.x == kLift) {
            pen.lift();
            continue;
        }
        const qpl::PenStep s = pen.step(c.x, c.y, c.draw);
        if (s.move) out << "M" << s.at.x0 << "," << s.at.y0 << " ";
        if (s.line) out << "L" << s.at.x1 << "," << s.at.y1 << " ";
    }
    std::string text = out.str();
    if (!text.empty()) text.pop_back();
    return text;
}

TEST(PenPath, EachDevicesRules) {
    const struct {
        const char* what;
        std::vector<Call> calls;
        const char* out[3];  // hard copy, picture file, window
    } cases[] = {
        {"lines that go on from a move",
         {{1, 1, false}, {2, 1, true}, {3, 1, true}},
         {"M1,1 L2,1 L3,1", "M1,1 L2,1 L3,1", "M1,1 L2,1 L3,1"}},
        {"moves alone",
         {{1, 1, false}, {2, 2, false}, {30, 2, false}},
         {"M1,1 M2,2", "", ""}},
        {"a move to where the last line ended",
         {{0, 0, false}, {5, 0, true}, {5, 0, false}, {5, 5, true}},
         {"M0,0 L5,0 M5,0 L5,5", "M0,0 L5,0 L5,5", "M0,0 L5,0 M5,0 L5,5"}},
        {"out of the box and back",
         {{0, 0, false}, {20, 0, true}, {0, 0, true}},
         {"M0,0 L10,0 M10,0 L0,0", "M0,0 L10,0 L0,0", "M0,0 L10,0 M10,0 L0,0"}},
        {"a move outside, then a line into the box",
         {{20, 5, false}, {5, 5, true}, {5, 6, true}},
         {"M10,5 L5,5 L5,6", "M10,5 L5,5 L5,6", "M10,5 L5,5 L5,6"}},
        {"a pass wholly outside",
         {{0, 20, false}, {5, 20, true}, {5, 5, true}},
         {"M5,10 L5,5", "M5,10 L5,5", "M5,10 L5,5"}},
        {"a non-number draws nothing and the next draw moves",
         {{1, 1, false}, {kNan, 0, true}, {2, 2, true}, {3, 3, true}},
         {"M1,1 M2,2 L3,3", "M2,2 L3,3", "M2,2 L3,3"}},
        {"after a lift the next line moves first",
         {{0, 0, false}, {1, 0, true}, {kLift, 0, false}, {2, 0, true}},
         {"M0,0 L1,0 M1,0 L2,0", "M0,0 L1,0 M1,0 L2,0", "M0,0 L1,0 M1,0 L2,0"}},
    };
    for (const auto& c : cases)
        for (int r = 0; r < 3; ++r) EXPECT_EQ(run(kRules[r], c.calls), c.out[r]) << c.what << ", " << kRuleNames[r];
}

TEST(PenPath, TheFirstLineGoesOnFromTheResetPointOnlyWhenTheOutputIsThere) {
    for (const PenPath::Rules& rules : kRules) {
        PenPath pen(rules);
        pen.reset(1.0, 2.0, true);
        EXPECT_FALSE(pen.step(3.0, 4.0, true).move);
        pen.reset(1.0, 2.0, false);
        const qpl::PenStep s = pen.step(3.0, 4.0, true);
        EXPECT_TRUE(s.move && s.line);
        EXPECT_EQ(s.at.x0, 1.0);
        EXPECT_EQ(s.at.y0, 2.0);
    }
}

}  // namespace
