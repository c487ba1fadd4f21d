/*
 * Checks how qpl::map_size fits a longitude and latitude extent onto a page and settles the page's
 * orientation. Each table row goes through one call, whose frame and updated orientation are
 * compared with the row's expected values. The first test covers ordinary extents and forced
 * orientations, the second extents with no width, no height or swapped limits.
 */
#include "orientation_support.h"
#include "qpl_support.h"
#include "qpl/frame/mapframe.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>

namespace {

constexpr qpl::Orientation L = qpl::Orientation::landscape;
constexpr qpl::Orientation P = qpl::Orientation::portrait;

struct Case {
    const char* what;
    float lonmin, lonmax, latmin, latmax;
    std::optional<qpl::Orientation> orient_in;  // none: the extent's shape chooses
    qpl::Orientation orient_out;
    // Only the far corner varies from row to row; the near one stays at (1.0, 0.8).
    float x2in, y2in;
};

TEST(MapSize, FrameAndOrientation) {
    // The drawing area is 8.5 by 6.5 in landscape and 6.5 by 8.5 in portrait, and the tighter side
    // sets the scale. Four degrees by half a degree in landscape fills the width of 8.5, so the
    // height is 8.5 * 0.5 / 4 = 1.0625 and y2in is 0.8 + 1.0625 = 1.8625. Forced to portrait, the
    // width is 6.5 and the height 0.8125, giving 1.6125.
    const Case cases[] = {
        {"wide at the equator", 0.0f, 4.0f, -0.25f, 0.25f, std::nullopt, L, 9.5f, 1.8625f},
        {"square goes portrait", 0.0f, 1.0f, -0.5f, 0.5f, std::nullopt, P, 7.5f, 7.3f},
        // cos 60 deg comes to 0.49999997 in single precision, so dx < dy; in
        // double it is just above 0.5 and the map would go landscape.
        {"2 by 1 deg at 60 N", 10.0f, 12.0f, 59.5f, 60.5f, std::nullopt, P, 7.5f, 7.3f},
        {"narrow at the equator", 0.0f, 0.2f, -0.5f, 0.5f, std::nullopt, P, 2.7f, 9.3f},
        {"portrait forced on wide", 0.0f, 4.0f, -0.25f, 0.25f, P, P, 7.5f, 1.6125f},
        {"landscape forced on tall", 0.0f, 0.2f, -0.5f, 0.5f, L, L, 2.3f, 7.3f},
        {"landscape asked", 0.0f, 1.0f, -0.5f, 0.5f, L, L, 7.5f, 7.3f},
        {"portrait asked", 0.0f, 4.0f, -0.25f, 0.25f, P, P, 7.5f, 1.6125f},
        {"nothing asked chooses", 0.0f, 4.0f, -0.25f, 0.25f, std::nullopt, L, 9.5f, 1.8625f},
    };
    for (const Case& c : cases) {
        // map_size writes its choice back through this argument, so each row needs its own
        // modifiable copy.
        std::optional<qpl::Orientation> orient = c.orient_in;
        const qpl::MapFrame f = qpl::map_size(c.lonmin, c.lonmax, c.latmin, c.latmax, orient);
        EXPECT_EQ(orient, c.orient_out) << c.what;
        EXPECT_EQ(f.x1in, 1.0f) << c.what;
        EXPECT_EQ(f.y1in, 0.8f) << c.what;
        EXPECT_FLOAT_EQ(f.x2in, c.x2in) << c.what;
        EXPECT_FLOAT_EQ(f.y2in, c.y2in) << c.what;
    }
}

TEST(MapSize, DegenerateExtentGetsAFiniteFrameOnThePage) {
    // Where both sides collapse they count as equal, so a single point gets the 6.5 by 6.5 square
    // of a square map.
    const Case cases[] = {
        // One meridian: the width counts as the minimum side.
        {"zero width", 5.0f, 5.0f, 0.0f, 1.0f, std::nullopt, P, 1.0f + 8.5f * qpl::kMinMapSide, 9.3f},
        {"zero height", 0.0f, 1.0f, 0.0f, 0.0f, std::nullopt, L, 9.5f, 0.8f + 8.5f * qpl::kMinMapSide},
        {"single point", 5.0f, 5.0f, 7.0f, 7.0f, std::nullopt, P, 7.5f, 7.3f},
        {"single point, landscape", 5.0f, 5.0f, 7.0f, 7.0f, L, L, 7.5f, 7.3f},
        {"centred on the pole", 0.0f, 1.0f, 89.9f, 90.1f, std::nullopt, P, 1.0f + 8.5f * qpl::kMinMapSide / (90.1f - 89.9f), 9.3f},
        {"reversed limits", 1.0f, 0.0f, 1.0f, 0.0f, std::nullopt, P, 7.5f, 7.3f},
    };
    for (const Case& c : cases) {
        std::optional<qpl::Orientation> orient = c.orient_in;
        const qpl::MapFrame f = qpl::map_size(c.lonmin, c.lonmax, c.latmin, c.latmax, orient);
        EXPECT_EQ(orient, c.orient_out) << c.what;
        // An infinite corner would pass the greater-than checks below, so finiteness is settled
        // first; a failure here ends the test and skips the remaining rows.
        ASSERT_TRUE(std::isfinite(f.x2in) && std::isfinite(f.y2in)) << c.what;
        EXPECT_GT(f.x2in, f.x1in) << c.what;
        EXPECT_GT(f.y2in, f.y1in) << c.what;
        // The limits follow the orientation map_size returned, not the one asked for, which may be
        // empty.
        EXPECT_LE(f.x2in, orient == L ? 9.5f : 7.5f) << c.what;
        EXPECT_LE(f.y2in, orient == L ? 7.3f : 9.3f) << c.what;
        EXPECT_FLOAT_EQ(f.x2in, c.x2in) << c.what;
        EXPECT_FLOAT_EQ(f.y2in, c.y2in) << c.what;
    }
}

}  // namespace
