// The pilot's route on the map: circles where the frame puts the targets,
// seen in the hard copy through Ghostscript; the active target in its
// colour; nothing drawn outside the frame.
#include "track/map/targets_layer.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "qpl/devices/registry.h"
#include "qpl/plot.h"
#include "qpl_support.h"
#include "track/map/overlay.h"

namespace {

namespace fs = std::filesystem;
using track::PagePoint;
using track::Target;

qpl::Plot plot;

// Pixels per inch of the renderings.
constexpr int kDpi = 100;

struct Rgb {
    int width = 0, height = 0;
    std::vector<std::uint32_t> v;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const {
        return v[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

Rgb read_png(const fs::path& file) {
    Rgb g;
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        ADD_FAILURE() << "cannot read " << file;
        return g;
    }
    g.width = cairo_image_surface_get_width(s);
    g.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            std::uint32_t p = 0;
            std::memcpy(&p, d + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
            g.v.push_back(p & 0xffffff);
        }
    cairo_surface_destroy(s);
    return g;
}

bool magenta(std::uint32_t p) { return (p >> 16 & 0xff) > 200 && (p >> 8 & 0xff) < 60 && (p & 0xff) > 200; }
bool dark(std::uint32_t p) { return (p >> 16 & 0xff) < 100 && (p >> 8 & 0xff) < 100 && (p & 0xff) < 100; }

// The frame of 1 inch per degree, 1 to 7 inches across and 2 to 6.5 up a
// portrait page.
constexpr qpl::MapFrame kFrame{1.0f, 7.0f, 2.0f, 6.5f};
constexpr track::MapLimits kLimits{0.0f, 6.0f, 0.0f, 4.5f};
// Metres of a degree of latitude as the circles take it.
constexpr double kDegree = 6371008.8 * 3.14159265358979323846 / 180.0;

TEST(TargetsLayer, CirclesLieWhereTheFramePutsTheTargets) {
    ASSERT_EQ(std::system("command -v gs >/dev/null 2>&1"), 0) << "gs is not installed (tools/install-deps.sh)";
    qpltest::ScratchDir dir;
    track::Route route;
    // A: half a degree of radius, active; B: 10 m, a mark; C beyond the
    // frame's east edge, the route to it cut there.
    route.targets = {Target{"A", 2.0, 3.0, 0.5 * kDegree, 1}, Target{"B", 3.5, 5.0, 10.0, 2},
                     Target{"C", 3.5, 8.0, 1000.0, 2}};
    plot.plopen_file(qpl::make_eps_device, "map.eps", qpl::Orientation::portrait, 800, 1000);
    plot.defcol(track::kMapColours);
    track::draw_targets(plot, route, 0, kFrame, kLimits);
    plot.plclosnow();
    ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" + std::to_string(kDpi) +
                           " -dDEVICEWIDTHPOINTS=576 -dDEVICEHEIGHTPOINTS=720 -dFIXEDMEDIA -sOutputFile=map.png map.eps")
                              .c_str()),
              0);
    const Rgb pic = read_png("map.png");
    ASSERT_EQ(pic.width, 8 * kDpi);
    ASSERT_EQ(pic.height, 10 * kDpi);
    // Page inches to pixels: x from the left, y from the bottom.
    const auto px = [](float inches) { return inches * kDpi; };
    const auto row = [&](float inches) { return pic.height - inches * kDpi; };

    // The active circle: its box is centred on A (4, 4 inches) and reaches
    // half an inch up and down, half an inch over cos(2 degrees) across,
    // give or take half its line and a pixel of rounding.
    int left = pic.width, right = -1, top = pic.height, bottom = -1;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            if (magenta(pic.at(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no active circle";
    const float reach = px(0.5f) + px(track::kActiveWidth / 1000.0f) / 2.0f;
    const float across = px(0.5f) / std::cos(2.0f * 3.14159265f / 180.0f) + px(track::kActiveWidth / 1000.0f) / 2.0f;
    EXPECT_NEAR((left + right + 1) / 2.0f, px(4.0f), 1.5f);
    EXPECT_NEAR((top + bottom + 1) / 2.0f, row(4.0f), 1.5f);
    EXPECT_NEAR((right + 1 - left) / 2.0f, across, 1.5f);
    EXPECT_NEAR((bottom + 1 - top) / 2.0f, reach, 1.5f);

    // B, smaller than a pixel, still shows as a mark around its place
    // (6, 5.5 inches), and not beyond the mark's size.
    const int bx = static_cast<int>(px(6.0f)), by = static_cast<int>(row(5.5f));
    int ring = 0;
    for (int y = by - 4; y <= by + 4; ++y)
        for (int x = bx - 4; x <= bx + 4; ++x) ring += dark(pic.at(x, y));
    EXPECT_GT(ring, 6);
    for (const int d : {-8, 8}) EXPECT_FALSE(dark(pic.at(bx, by + d))) << d;

    // The dashes from A to B: dark and light by turns halfway along.
    int dashes = 0;
    bool was = false;
    for (int k = 0; k <= 100; ++k) {
        const float t = 0.3f + 0.4f * k / 100.0f;
        const float x = 4.0f + 2.0f * t, y = 4.0f + 1.5f * t;
        bool is = false;
        for (int d = -1; d <= 1 && !is; ++d)
            is = dark(pic.at(static_cast<int>(px(x)) + d, static_cast<int>(row(y)))) ||
                 dark(pic.at(static_cast<int>(px(x)), static_cast<int>(row(y)) + d));
        dashes += is && !was;
        was = is;
    }
    EXPECT_GE(dashes, 3);

    // Nothing east of the frame: C and the end of the route to it are cut.
    int outside = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = static_cast<int>(px(7.0f)) + 2; x < pic.width; ++x) outside += dark(pic.at(x, y));
    EXPECT_EQ(outside, 0);
}

TEST(TargetsLayer, ClipsSegmentsToTheFrame) {
    const struct {
        const char* what;
        PagePoint a, b;
        bool kept;
        PagePoint ka, kb;
    } cases[] = {
        {"inside", {2, 3}, {3, 4}, true, {2, 3}, {3, 4}},
        {"out through the east edge", {6, 3}, {8, 3}, true, {6, 3}, {7, 3}},
        {"across the whole frame", {0, 4}, {8, 4}, true, {1, 4}, {7, 4}},
        {"wholly west", {0, 3}, {0.5f, 5}, false, {}, {}},
        {"past a corner", {0, 1.5f}, {1.5f, 0}, false, {}, {}},
        {"along the north edge", {2, 6.5f}, {3, 6.5f}, true, {2, 6.5f}, {3, 6.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PagePoint a = c.a, b = c.b;
        ASSERT_EQ(track::clip_to_frame(a, b, kFrame), c.kept);
        if (!c.kept) continue;
        EXPECT_FLOAT_EQ(a.x, c.ka.x);
        EXPECT_FLOAT_EQ(a.y, c.ka.y);
        EXPECT_FLOAT_EQ(b.x, c.kb.x);
        EXPECT_FLOAT_EQ(b.y, c.kb.y);
    }
}

// The dashes of a whole leg, stepped from its start over all its length
// and each cut at the frame afterwards: what the map shows, whatever it
// costs.
std::vector<std::pair<PagePoint, PagePoint>> whole_leg_dashes(PagePoint a, PagePoint b) {
    std::vector<std::pair<PagePoint, PagePoint>> out;
    const double ax = a.x, ay = a.y, dx = static_cast<double>(b.x) - ax, dy = static_cast<double>(b.y) - ay;
    const double length = std::hypot(dx, dy);
    const double period = static_cast<double>(track::kDash + track::kGap);
    for (long k = 0; static_cast<double>(k) * period < length; ++k) {
        const double s = static_cast<double>(k) * period, e = std::min(s + static_cast<double>(track::kDash), length);
        PagePoint p{static_cast<float>(ax + dx * s / length), static_cast<float>(ay + dy * s / length)};
        PagePoint q{static_cast<float>(ax + dx * e / length), static_cast<float>(ay + dy * e / length)};
        if (track::clip_to_frame(p, q, kFrame) && (p.x != q.x || p.y != q.y)) out.emplace_back(p, q);
    }
    return out;
}

TEST(TargetsLayer, DashesOnlyWhereTheFrameShowsThemAndWhereTheWholeLegPutsThem) {
    const struct {
        const char* what;
        PagePoint a, b;
    } cases[] = {
        {"inside", {2, 3}, {6, 5.5f}},
        {"out through the east edge", {6, 3}, {8, 3.7f}},
        {"in from 3000 inches west, out through the east edge", {-3000, 4.1f}, {9, 4}},
        {"across a corner from far off", {-700, -900}, {3, 2.5f}},
        {"from far off to far off, through the middle", {-2000, -1500}, {2004, 1503.25f}},
        {"wholly outside", {0, 0}, {-500, 3}},
        {"along the north edge", {-10, 6.5f}, {30, 6.5f}},
        {"a point", {3, 3}, {3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto want = whole_leg_dashes(c.a, c.b);
        const auto got = track::frame_dashes(c.a, c.b, kFrame);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(got[k].first.x, want[k].first.x, 1e-4f);
            EXPECT_NEAR(got[k].first.y, want[k].first.y, 1e-4f);
            EXPECT_NEAR(got[k].second.x, want[k].second.x, 1e-4f);
            EXPECT_NEAR(got[k].second.y, want[k].second.y, 1e-4f);
        }
    }
}

TEST(TargetsLayer, ALegOfAMillionMilesCostsItsVisiblePart) {
    // 1e11 inches each way: stepping the whole leg would take 1.5e12
    // dashes; the frame shows its 4.5 inch height's worth.
    const auto dashes = track::frame_dashes({4.0f, -1e11f}, {4.0f, 1e11f}, kFrame);
    const auto most = static_cast<std::size_t>(4.5f / (track::kDash + track::kGap)) + 2;
    EXPECT_GE(dashes.size(), most - 2);
    EXPECT_LE(dashes.size(), most);
    for (const auto& [p, q] : dashes) {
        EXPECT_FLOAT_EQ(p.x, 4.0f);
        EXPECT_GE(std::min(p.y, q.y), kFrame.y1in - 1e-4f);
        EXPECT_LE(std::max(p.y, q.y), kFrame.y2in + 1e-4f);
        EXPECT_LE(std::fabs(q.y - p.y), track::kDash + 1e-4f);
    }
    // Beyond what a number holds: nothing, and no endless loop.
    EXPECT_TRUE(track::frame_dashes({4.0f, -INFINITY}, {4.0f, 5.0f}, kFrame).empty());
    EXPECT_TRUE(track::frame_dashes({NAN, 3.0f}, {4.0f, 5.0f}, kFrame).empty());
}

TEST(TargetsLayer, TargetAcross180LiesOnTheMapsSide) {
    // A map of 179 E to 183 (177 W): a target at 178 W lies at 182.
    const track::MapLimits across{179.0f, 183.0f, -1.0f, 1.0f};
    const qpl::MapFrame frame{1.0f, 5.0f, 1.0f, 3.0f};
    const PagePoint p = track::target_point(Target{"T", 0.0, -178.0, 0.0, 0}, frame, across);
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    // Its circle, of no radius, is the smallest mark.
    const auto circle = track::target_circle(Target{"T", 0.0, -178.0, 0.0, 0}, frame, across);
    ASSERT_EQ(circle.size(), static_cast<std::size_t>(track::kCirclePoints + 1));
    EXPECT_NEAR(circle.front().x - p.x, track::kMinTargetMark / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(circle.front().x, circle.back().x);
}

}  // namespace
