// Arrows, the track coloured by day, the vector and label steps and the
// placement of dive labels, read back from the hard copy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "orientation_support.h"
#include "qpl/plot.h"
#include "qpl/colour.h"
#include "qpl/font/text.h"
#include "qpl_support.h"
#include "track/map/arrow.h"
#include "track/map/overlay.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

using track::DiveTable;
using track::PagePoint;

// The body of the hard copy after the prologue and standard colours.
std::string capture(qpl::Orientation orient, const std::function<void()>& draw) {
    plot.plopen_capture(orient);
    plot.defcol(6);
    draw();
    const std::string eps = plot.plclose_capture();
    qpltest::expect_gs_renders(eps);
    return eps;
}

// The vertex lines of the filled polygons, without their leading blanks.
std::vector<std::string> vertices(const std::string& eps) {
    std::vector<std::string> out;
    for (const auto& l : qpltest::lines(eps)) {
        const bool vertex = l.size() > 7 && (l.ends_with(" moveto") || l.ends_with(" lineto")) &&
                            l.find("stroke") == std::string::npos &&
                            l.find("newpath") == std::string::npos;
        if (vertex) out.push_back(l.substr(l.find_first_not_of(' ')));
    }
    return out;
}


const track::ArrowClip kPortraitBox = track::arrow_clip(qpltest::kPortrait);

TEST(Arrow, ShaftHeadAndTriangle) {
    // 1 inch east: the 7-point arrow; the head's barbs lie 0.06 inch back
    // from the tip at the half-angle atan(0.05 / 0.06).
    const std::string long_arrow = capture(qpltest::kPortrait, [] { track::p_vect(plot, 1.0f, 1.0f, 2.0f, 1.0f, 3, kPortraitBox); });
    const std::vector<std::string> expected = {
        "1000 990 moveto", "1954 990 lineto", "1954 962 lineto", "2000 1000 lineto",
        "1954 1038 lineto", "1954 1010 lineto", "1000 1010 lineto"};
    EXPECT_EQ(vertices(long_arrow), expected);

    // 0.05 inch is shorter than the head: a triangle only. 0.07 inch has a
    // shaft. Below 0.001 inch nothing is drawn.
    struct Case {
        float length;
        int vertices;
    } cases[] = {{0.05f, 3}, {0.06f, 3}, {0.07f, 7}, {0.0005f, 0}};
    for (const auto& c : cases) {
        const std::string eps = capture(qpltest::kPortrait, [&] { track::p_vect(plot, 1.0f, 1.0f, 1.0f + c.length, 1.0f, 3, kPortraitBox); });
        EXPECT_EQ(vertices(eps).size(), static_cast<std::size_t>(c.vertices)) << c.length;
    }
}

TEST(Arrow, ClipBoxOfTheOrientation) {
    struct Case {
        qpl::Orientation orient;
        float x2, y2;
        bool drawn;
    } cases[] = {
        {qpltest::kPortrait, 7.9f, 9.9f, true},   // portrait box, bounds inclusive
        {qpltest::kPortrait, 8.0f, 5.0f, false},  // beyond 7.9 across
        {qpltest::kPortrait, 5.0f, 9.95f, false},
        {qpltest::kLandscape, 9.5f, 5.0f, true},   // landscape box reaches 9.9 across
        {qpltest::kLandscape, 5.0f, 7.95f, false}, // but only 7.9 up
    };
    for (const auto& c : cases) {
        const std::string eps = capture(qpltest::kPortrait, [&] {
            track::p_vect(plot, 1.0f, 1.0f, 1.0f, 1.5f, 3, track::arrow_clip(c.orient));
            track::p_vect(plot, 1.0f, 1.0f, c.x2, c.y2, 3, track::arrow_clip(c.orient));
        });
        EXPECT_EQ(qpltest::count(eps, "ufill"), c.drawn ? 2 : 1) << c.orient << " " << c.x2;
    }
}

// A table of n dives in a line eastward along the equator, one day each
// unless days say otherwise.
DiveTable dives_east(int n, float u, float v) {
    DiveTable t;
    t.ndive = n;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        t.lon1[k] = 0.1f * static_cast<float>(i);
        t.lon2[k] = 0.1f * static_cast<float>(i) + 0.05f;
        t.lat1[k] = 0.0f;
        t.lat2[k] = 0.05f;
        t.t1[k] = 5.0f;
        t.u[k] = u;
        t.v[k] = v;
        t.flag[k] = 0;
    }
    return t;
}

const qpl::MapFrame kFrame{1.0f, 7.0f, 1.0f, 7.0f};
const track::MapLimits kLimits{-0.5f, 4.0f, -1.0f, 1.0f};

TEST(Overlay, VectorsAtEverySkipStepWithUsableVelocity) {
    struct Case {
        int first, last, skip;
        int arrows;
    } cases[] = {
        {1, 30, 0, 30}, {1, 30, 2, 10}, {5, 5, 0, 1}, {3, 30, 4, 6},
    };
    for (const auto& c : cases) {
        const DiveTable t = dives_east(30, 5.0f, 5.0f);
        const track::Selection sel{c.first, c.last, 0.02f, c.skip, 1};
        const std::string eps = capture(qpltest::kPortrait, [&] { track::draw_vectors(plot, t, sel, kFrame, kLimits); });
        EXPECT_EQ(qpltest::count(eps, "ufill"), c.arrows) << c.first << ".." << c.last << " skip " << c.skip;
    }
    // Flagged, missing-velocity (even with flag 0) and half-positioned dives
    // get no arrow.
    DiveTable t = dives_east(4, 5.0f, 5.0f);
    t.flag[0] = 9;
    t.u[1] = track::kMissingValue;  // flag stays 0: not a usable velocity
    t.lat2[2] = track::kMissingLat;
    const std::string eps =
        capture(qpltest::kPortrait, [&] { track::draw_vectors(plot, t, {1, 4, 0.02f, 0, 1}, kFrame, kLimits); });
    EXPECT_EQ(qpltest::count(eps, "ufill"), 1);
}

TEST(Overlay, LabelVisits) {
    struct Case {
        int first, last, step, visits;
    } cases[] = {
        {1, 30, 12, 3},  // skip 2 with 4 vectors per label: 1, 13, 25
        {1, 25, 12, 3},  {1, 24, 12, 2}, {7, 7, 5, 1},
        {1, 10, -3, 0},  // a negative step labels nothing...
        {4, 4, -3, 1},   // ...but the only dive of a one-dive range
        {1, 10, 0, 0},   {4, 4, 0, 1},  // 0 counts like a negative step
    };
    for (const auto& c : cases)
        EXPECT_EQ(track::label_visits(c.first, c.last, c.step), c.visits)
            << c.first << ".." << c.last << " step " << c.step;
}

TEST(Overlay, LabelTextAndPlacement) {
    EXPECT_EQ(track::label_text(7), "  7     ");
    EXPECT_EQ(track::label_text(123), "123     ");
    EXPECT_EQ(track::label_text(1000), "***     ");

    const float width12 = qpl::justy(plot, 0.1f, "12")[2];
    EXPECT_NEAR(width12, 0.1f * 40.0f / 21.0f, 1e-6f);
    const PagePoint base{3.0f, 3.0f};
    struct Case {
        const char* what;
        PagePoint tip;
        PagePoint start;
    } cases[] = {
        {"east-north-east: starts at the tip, 0.05 lower", {3.5f, 3.2f}, {3.5f, 3.15f}},
        {"west-north-west: ends at the tip", {2.5f, 3.2f}, {2.5f - width12, 3.2f}},
        {"west-south-west: ends at the tip, 0.1 lower", {2.5f, 2.8f}, {2.5f - width12, 2.7f}},
        {"no current: ends at the base, 0.1 lower", {3.0f, 3.0f}, {3.0f - width12, 2.9f}},
    };
    for (const auto& c : cases) {
        const PagePoint p = track::label_origin(plot, base, c.tip, "12");
        EXPECT_FLOAT_EQ(p.x, c.start.x) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.start.y) << c.what;
    }
}

TEST(Overlay, TrackColourChangesWithEachNewDay) {
    // Days 5, 5, 6, 5 of drawable dives: colours 1, 1, 3, 1. A dive without
    // positions between them changes nothing.
    DiveTable t = dives_east(5, 0.0f, 0.0f);
    const std::array<int, 5> days{5, 5, 6, 9, 5};
    t.lon1[3] = track::kMissingLon;
    std::array<int, track::MXPR> day{};
    for (std::size_t i = 0; i < days.size(); ++i) day[i] = days[i];
    const std::string eps = capture(qpltest::kPortrait, [&] {
        track::draw_track(plot, t, day, {1, 5, 0.02f, 0, 1}, kFrame, kLimits);
    });
    std::vector<std::string> colours;
    for (const auto& l : qpltest::lines(eps))
        if (l.rfind("RGB0", 0) == 0) colours.push_back(l);
    EXPECT_EQ(colours, (std::vector<std::string>{"RGB01", "RGB01", "RGB03", "RGB01"}));
    EXPECT_EQ(qpltest::count(eps, " D\n"), 4);
}

TEST(Overlay, ScaleArrowLeavesTheBoxButKeepsItsLegend) {
    for (float inches_per_cms : {0.02f, 0.5f}) {  // 0.5 in per cm/s puts the tip far past 7.9 inch
        const std::string eps = capture(qpltest::kPortrait, [&] { track::draw_scale_arrow(plot, kFrame, inches_per_cms); });
        EXPECT_EQ(qpltest::count(eps, "ufill"), inches_per_cms < 0.1f ? 1 : 0) << inches_per_cms;
        EXPECT_GT(qpltest::count(eps, " D\n"), 10) << "the legend is drawn";
    }
}

}  // namespace
