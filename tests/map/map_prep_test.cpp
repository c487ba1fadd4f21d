#include "orientation_support.h"
#include "qpl_support.h"
#include "track/map/map_prep.h"
#include "track/model/geo.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using track::DiveTable;
using track::MapLimits;

// A table with every entry at the missing markers, as the science reader
// leaves it.
std::unique_ptr<DiveTable> empty_table(int ndive) {
    auto t = std::make_unique<DiveTable>();
    t->ndive = ndive;
    t->lon1.fill(track::kMissingLon);
    t->lon2.fill(track::kMissingLon);
    t->lat1.fill(track::kMissingLat);
    t->lat2.fill(track::kMissingLat);
    t->u.fill(track::kMissingValue);
    t->v.fill(track::kMissingValue);
    t->flag.fill(9);
    return t;
}

void set_dive(DiveTable& t, int d, float lon1, float lat1, float lon2, float lat2, float u = track::kMissingValue,
              float v = track::kMissingValue, int flag = track::kFlagMissing) {
    const auto k = static_cast<std::size_t>(d - 1);
    t.lon1[k] = lon1;
    t.lat1[k] = lat1;
    t.lon2[k] = lon2;
    t.lat2[k] = lat2;
    t.u[k] = u;
    t.v[k] = v;
    t.flag[k] = flag;
}

TEST(NormalizeLon, IntoMinus180To180) {
    const struct {
        float in, out;
    } cases[] = {
        {190.0f, -170.0f}, {540.0f, 180.0f}, {-180.0f, -180.0f}, {180.0f, 180.0f},
        {-190.0f, 170.0f}, {240.0f, -120.0f}, {720.0f, 0.0f},    {-540.0f, -180.0f},
        {359.5f, -0.5f},   {-12.25f, -12.25f},
    };
    for (const auto& c : cases) EXPECT_EQ(track::normalize_lon(c.in), c.out) << c.in;
}

TEST(NormalizeLon, BothPositionsOfDeclaredDivesMissingMarkersKept) {
    auto t = empty_table(2);
    set_dive(*t, 1, 190.0f, 1.0f, track::kMissingLon, 1.0f);
    set_dive(*t, 2, track::kMissingLon, 1.0f, 540.0f, 1.0f);
    set_dive(*t, 3, 190.0f, 1.0f, 190.0f, 1.0f);  // beyond ndive
    track::normalize_longitudes(*t);
    EXPECT_EQ(t->lon1[0], -170.0f);
    EXPECT_EQ(t->lon2[0], track::kMissingLon);
    EXPECT_EQ(t->lon1[1], track::kMissingLon);
    EXPECT_EQ(t->lon2[1], 180.0f);
    EXPECT_EQ(t->lon1[2], 190.0f);
}

TEST(DataLimits, MarginsOfATenthEachSideAndTheMinimumExtent) {
    struct Case {
        const char* what;
        int first, last;
        MapLimits want;
    };
    auto t = empty_table(8);
    set_dive(*t, 1, 170.0f, 10.0f, -170.0f, 20.0f);
    set_dive(*t, 2, 1.0f, 10.0f, 2.0f, 12.0f);
    set_dive(*t, 3, track::kMissingLon, track::kMissingLat, 3.0f, 11.0f);  // start missing
    set_dive(*t, 4, track::kMissingLon, 30.0f, 0.0f, track::kMissingLat);  // coordinates count on their own
    set_dive(*t, 5, -500.0f, -95.0f, track::kMissingLon, track::kMissingLat);  // present, if odd
    set_dive(*t, 6, 5.0f, 7.0f, 5.0f, 7.0f);            // one point
    set_dive(*t, 7, 5.0f, 7.0f, 5.0f, 8.0f);            // one meridian
    set_dive(*t, 8, -120.0f, 7.0f, -121.0f, 7.0f);      // one parallel
    const Case cases[] = {
        // No handling of the 180 degree meridian.
        {"across 180", 1, 1, {-204.0f, 204.0f, 9.0f, 21.0f}},
        {"one dive", 2, 2, {0.9f, 2.1f, 9.8f, 12.2f}},
        {"missing start skipped", 2, 3, {0.8f, 3.2f, 9.8f, 12.2f}},
        {"lone longitude and latitude", 3, 4, {-0.3f, 3.3f, 9.1f, 31.9f}},
        // The start values -180 and -90 bound east and north from below.
        {"present but out of range", 5, 5, {-532.0f, -148.0f, -95.5f, -89.5f}},
        // A zero span is widened about its centre to the minimum extent.
        {"one point", 6, 6, {4.995f, 5.005f, 6.995f, 7.005f}},
        {"one meridian", 7, 7, {4.995f, 5.005f, 6.9f, 8.1f}},
        {"one parallel", 8, 8, {-121.1f, -119.9f, 6.995f, 7.005f}},
    };
    for (const Case& c : cases) {
        const auto m = track::data_limits(*t, c.first, c.last);
        ASSERT_TRUE(m) << c.what;
        EXPECT_FLOAT_EQ(m->lonmin, c.want.lonmin) << c.what;
        EXPECT_FLOAT_EQ(m->lonmax, c.want.lonmax) << c.what;
        EXPECT_FLOAT_EQ(m->latmin, c.want.latmin) << c.what;
        EXPECT_FLOAT_EQ(m->latmax, c.want.latmax) << c.what;
    }
}

TEST(DataLimits, NoPresentCoordinateOrRangeOutsideTheTable) {
    auto t = empty_table(3);
    set_dive(*t, 1, 5.0f, track::kMissingLat, track::kMissingLon, track::kMissingLat);  // longitude only
    set_dive(*t, 2, track::kMissingLon, 7.0f, track::kMissingLon, track::kMissingLat);  // latitude only
    EXPECT_FALSE(track::data_limits(*t, 1, 1));
    EXPECT_FALSE(track::data_limits(*t, 2, 2));
    EXPECT_FALSE(track::data_limits(*t, 3, 3));
    EXPECT_FALSE(track::data_limits(*t, 3, 1));
    EXPECT_TRUE(track::data_limits(*t, 1, 2));
    EXPECT_FALSE(track::data_limits(*t, 3001, 5000));
    EXPECT_TRUE(track::data_limits(*t, -5, 5000));
}

// Map 0..1 by 0..1 deg at the equator on a square portrait frame
// 1.0..7.5 by 0.8..7.3 in: 6.5 inches per degree.
TEST(FitVectors, WidensForTipsAndShrinksToThePage) {
    struct Case {
        const char* what;
        float lon2, lat2, u, v;
        int flag;
        qpl::Orientation orient;
        MapLimits limits;  // expected
        float x2in, y2in;  // expected
    };
    const float f = (7.5f / 6.5f);  // the width of 0..7.5 in sets the fit
    const Case cases[] = {
        {"no usable vector", 0.5f, 0.5f, 0.0f, 0.0f, 9, qpltest::kPortrait, {0, 1, 0, 1}, 7.5f, 7.3f},
        // One inch west of the frame: west moves out one inch at 6.5 in/deg.
        {"tip west of the frame", 0.0f, 0.5f, -10.0f, 0.0f, 0, qpltest::kPortrait,
         {-1.0f / 6.5f, 1, 0, 1}, 1.0f + 6.5f / f, 0.8f + 6.5f / f},
        {"tip south of the frame", 0.5f, 0.0f, 0.0f, -10.0f, 0, qpltest::kPortrait,
         {0, 1, -1.0f / 6.5f, 1}, 7.5f, 7.3f},  // 7.5 in of height still fit in 8.5
        // East and north stay; the frame shrinks so the tip fits.
        {"tip east of the frame", 1.0f, 0.5f, 10.0f, 0.0f, 0, qpltest::kPortrait,
         {0, 1, 0, 1}, 1.0f + 6.5f / f, 0.8f + 6.5f / f},
        {"flag 0 but velocity missing", 0.0f, 0.5f, track::kMissingValue, 0.0f, 0, qpltest::kPortrait, {0, 1, 0, 1}, 7.5f, 7.3f},
        {"end position missing", track::kMissingLon, 0.5f, -10.0f, 0.0f, 0, qpltest::kPortrait, {0, 1, 0, 1}, 7.5f, 7.3f},
    };
    for (const Case& c : cases) {
        auto t = empty_table(1);
        set_dive(*t, 1, 0.5f, 0.5f, c.lon2, c.lat2, c.u, c.v, c.flag);
        MapLimits m{0.0f, 1.0f, 0.0f, 1.0f};
        qpl::MapFrame fr{1.0f, 7.5f, 0.8f, 7.3f};
        track::fit_vectors(*t, 1, 1, 0.1f, c.orient, m, fr);
        EXPECT_FLOAT_EQ(m.lonmin, c.limits.lonmin) << c.what;
        EXPECT_EQ(m.lonmax, c.limits.lonmax) << c.what;
        EXPECT_FLOAT_EQ(m.latmin, c.limits.latmin) << c.what;
        EXPECT_EQ(m.latmax, c.limits.latmax) << c.what;
        EXPECT_EQ(fr.x1in, 1.0f) << c.what;
        EXPECT_EQ(fr.y1in, 0.8f) << c.what;
        EXPECT_FLOAT_EQ(fr.x2in, c.x2in) << c.what;
        EXPECT_FLOAT_EQ(fr.y2in, c.y2in) << c.what;
    }
}

TEST(FitVectors, LandscapeFrameNeverTallerThanTheShortSide) {
    struct Case {
        const char* what;
        MapLimits limits;
        std::optional<qpl::Orientation> orient;  // forced, as after a restart; none chooses
        float x2in, y2in;
    };
    const Case cases[] = {
        // Forced landscape on a tall map: 6.5 high, not 8.5.
        {"tall map forced landscape", {0.0f, 0.2f, -0.5f, 0.5f}, qpltest::kLandscape, 2.3f, 7.3f},
        // A first-pass landscape map is fitted as before: 8.5 wide -> 6.5.
        {"wide map landscape", {0.0f, 4.0f, -0.25f, 0.25f}, std::nullopt, 7.5f, 0.8f + 1.0625f * 6.5f / 8.5f},
        {"tall map portrait", {0.0f, 0.2f, -0.5f, 0.5f}, std::nullopt, 2.7f, 9.3f},
    };
    for (const Case& c : cases) {
        auto t = empty_table(1);
        std::optional<qpl::Orientation> orient = c.orient;
        MapLimits m = c.limits;
        qpl::MapFrame fr = qpl::map_size(m.lonmin, m.lonmax, m.latmin, m.latmax, orient);
        track::fit_vectors(*t, 1, 1, 0.1f, *orient, m, fr);
        EXPECT_FLOAT_EQ(fr.x2in, c.x2in) << c.what;
        EXPECT_FLOAT_EQ(fr.y2in, c.y2in) << c.what;
        if (orient == qpltest::kLandscape) {
            EXPECT_LE(fr.y2in - fr.y1in, 6.5f + 1e-5f) << c.what;
        }
    }
}

// A 10 by 8 grid at 1 degree, cell (i, j) holding 100 i + j.
class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() { grid_ = new track::BathyGrid; }
    static void TearDownTestSuite() { delete grid_; }
    void SetUp() override {
        g().nx = 10;
        g().ny = 8;
        g().lon0 = 0.0f;
        g().lat0 = 0.0f;
        g().dlon = 1.0f;
        g().dlat = 1.0f;
        for (int j = 1; j <= 8; ++j)
            for (int i = 1; i <= 10; ++i) g().at(i, j) = static_cast<float>(100 * i + j);
    }
    static track::BathyGrid& g() { return *grid_; }
    static track::BathyGrid* grid_;
};
track::BathyGrid* Window::grid_ = nullptr;

// The window cut in place, and the same window copied out of a grid kept
// whole (the maps of every dive from one read).
TEST_F(Window, IndicesClampedAndCellsCompacted) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        MapLimits limits;
        int i1, j1, ni, nj;
    };
    const Case cases[] = {
        {"inside", {2.5f, 5.5f, 1.5f, 3.2f}, 3, 2, 5, 4},
        {"south of the first row", {2.5f, 5.5f, -3.0f, 3.2f}, 3, 1, 5, 5},
        {"north of the last row", {2.5f, 5.5f, 1.5f, 20.0f}, 3, 2, 5, 7},
        {"whole grid and more", {-5.0f, 50.0f, -5.0f, 50.0f}, 1, 1, 10, 8},
        // Quotients are cut toward zero: -1.5 gives -1, so one column.
        {"east edge just west of the grid", {-3.0f, -1.5f, 1.5f, 3.2f}, 1, 2, 1, 4},
        {"far west of the grid", {-20.0f, -15.0f, 1.5f, 3.2f}, 1, 2, 0, 4},
        {"north of the grid", {2.5f, 5.5f, 12.0f, 15.0f}, 3, 13, 0, 0},
        {"huge limits", {-3e38f, 3e38f, -1e30f, 1e30f}, 1, 1, 10, 8},
        {"limits not a number", {-3e38f, 3e38f, kNaN, kNaN}, 1, 1, 0, 0},
    };
    static track::BathyGrid copied;  // many maps from one grid: copy_window
    for (const Case& c : cases) {
        SetUp();
        const track::BathyWindow cw = track::copy_window(g(), c.limits, copied);
        // The whole grid stays as it was for the next map.
        for (int j = 1; j <= 8; ++j)
            for (int i = 1; i <= 10; ++i)
                ASSERT_EQ(g().at(i, j), static_cast<float>(100 * i + j)) << c.what << " whole cell " << i << "," << j;
        const track::BathyWindow w = track::cut_window(g(), c.limits);
        EXPECT_EQ(cw.ni, w.ni) << c.what;
        EXPECT_EQ(cw.nj, w.nj) << c.what;
        EXPECT_EQ(cw.lon0, w.lon0) << c.what;
        EXPECT_EQ(cw.lat0, w.lat0) << c.what;
        for (int k = 1; k <= w.nj; ++k)
            for (int m = 1; m <= w.ni; ++m)
                ASSERT_EQ(copied.at(m, k), g().at(m, k)) << c.what << " copied cell " << m << "," << k;
        EXPECT_EQ(w.ni, c.ni) << c.what;
        EXPECT_EQ(w.nj, c.nj) << c.what;
        EXPECT_EQ(w.dlon, 1.0f);
        EXPECT_EQ(w.dlat, 1.0f);
        if (c.nj > 0) {
            EXPECT_EQ(w.lon0, static_cast<float>(c.i1 - 1)) << c.what;
            EXPECT_EQ(w.lat0, static_cast<float>(c.j1 - 1)) << c.what;
        }
        for (int k = 1; k <= w.nj; ++k)
            for (int m = 1; m <= w.ni; ++m)
                ASSERT_EQ(g().at(m, k), static_cast<float>(100 * (c.i1 + m - 1) + c.j1 + k - 1))
                    << c.what << " cell " << m << "," << k;
    }
}

// On a map whose longitudes run past 180 (a mission across 180), the
// grid's columns are taken in the turn that covers the map, and a grid
// round the globe is read across its seam, its two pieces joined; each
// row of the window holds the grid's columns cols in order. Rows from
// the first (a window onto its own place) and from the third.
TEST_F(Window, AcrossTheSeamOnAContinuedMap) {
    struct Case {
        const char* what;
        int nx;
        float lon0, dlon;  // as the file writes them
        float west, east;  // the map's longitudes
        bool continued;
        float window_lon0;
        std::vector<int> cols;
    };
    const Case cases[] = {
        {"globe -175..175: the map across 180 joins its two ends", 36, -175.0f, 10.0f, 170.0f, 190.0f, true,
         165.0f, {35, 36, 1, 2}},
        {"globe with its last column repeating the first", 37, -180.0f, 10.0f, 170.0f, 190.0f, true, 170.0f,
         {36, 1, 2, 3}},
        {"globe, the map wholly past 180", 36, -175.0f, 10.0f, 181.0f, 189.0f, true, 175.0f, {36, 1, 2}},
        {"globe, the map past its first turn", 36, -175.0f, 10.0f, 186.0f, 194.0f, true, 185.0f, {1, 2}},
        {"globe written 0..350", 36, 0.0f, 10.0f, 175.0f, 185.0f, true, 170.0f, {18, 19, 20}},
        {"a grid written past 180 itself", 10, 175.5f, 1.0f, 178.2f, 181.7f, true, 177.5f, {3, 4, 5, 6, 7, 8}},
        {"a grid written a turn west", 10, -184.5f, 1.0f, 178.2f, 181.7f, true, 177.5f, {3, 4, 5, 6, 7, 8}},
        {"a grid west of 180 under a map past it", 10, -179.5f, 1.0f, 180.2f, 182.0f, true, 180.5f, {1, 2, 3}},
        // The same maps on -180..180 as before: the grid is clamped, not
        // joined.
        {"globe, map not continued", 36, -175.0f, 10.0f, 170.0f, 190.0f, false, 165.0f, {35, 36}},
        {"grid west of 180, map not continued", 10, -179.5f, 1.0f, -179.8f, -178.0f, false, -179.5f, {1, 2, 3}},
    };
    static track::BathyGrid copied;
    for (const Case& c : cases) {
        for (const int j1 : {1, 3}) {
            SCOPED_TRACE(std::string(c.what) + (j1 == 1 ? ", rows from the first" : ", rows from the third"));
            g().nx = c.nx;
            g().ny = 8;
            g().lon0 = c.lon0;
            g().dlon = c.dlon;
            for (int j = 1; j <= 8; ++j)
                for (int i = 1; i <= c.nx; ++i) g().at(i, j) = static_cast<float>(100 * i + j);
            MapLimits m{c.west, c.east, static_cast<float>(j1 - 1) + 0.5f, 6.5f};
            m.axis.continued = c.continued;
            g().lon0 = track::normalize_lon(g().lon0);
            const track::BathyWindow cw = track::copy_window(g(), m, copied);
            const track::BathyWindow w = track::whole_grid_window(g(), m);
            for (const track::BathyWindow& got : {w, cw}) {
                EXPECT_EQ(got.ni, static_cast<int>(c.cols.size()));
                EXPECT_EQ(got.nj, 9 - j1);
                EXPECT_EQ(got.lon0, c.window_lon0);
                EXPECT_EQ(got.dlon, c.dlon);
            }
            for (int k = 1; k <= w.nj; ++k) {
                for (int n = 1; n <= w.ni; ++n) {
                    const auto want = static_cast<float>(100 * c.cols[static_cast<std::size_t>(n - 1)] + j1 + k - 1);
                    ASSERT_EQ(g().at(n, k), want) << "cut cell " << n << "," << k;
                    ASSERT_EQ(copied.at(n, k), want) << "copied cell " << n << "," << k;
                }
            }
        }
    }
}

TEST_F(Window, FullStorageCompactsOntoItself) {
    g().nx = track::MXGRID;
    g().ny = track::MXGRID;
    g().at(track::MXGRID, track::MXGRID) = 7.0f;
    g().at(2, 2) = 5.0f;
    const auto w = track::cut_window(g(), {-1.0f, 4000.0f, -1.0f, 4000.0f});
    EXPECT_EQ(w.ni, track::MXGRID);
    EXPECT_EQ(w.nj, track::MXGRID);
    EXPECT_EQ(g().at(track::MXGRID, track::MXGRID), 7.0f);
    EXPECT_EQ(g().at(2, 2), 5.0f);
}

TEST_F(Window, PrepareNormalisesTheGridLongitudeFirst) {
    g().lon0 = 240.0f;  // taken as -120
    auto t = empty_table(1);
    set_dive(*t, 1, -117.5f, 2.5f, -115.5f, 4.5f);
    const auto lim = track::data_limits(*t, 1, 1);
    ASSERT_TRUE(lim);
    std::optional<qpl::Orientation> orient;
    const track::MapPlacement p = track::place_map(*t, 1, 1, 0.1f, *lim, orient);
    const track::BathyWindow w = track::whole_grid_window(g(), p.limits);
    EXPECT_EQ(g().lon0, -120.0f);
    EXPECT_EQ(orient, qpltest::kPortrait);
    // Limits -117.7..-115.3 by 2.3..4.7: columns 3..6, rows 3..6.
    EXPECT_EQ(w.ni, 4);
    EXPECT_EQ(w.nj, 4);
    EXPECT_EQ(w.lon0, -118.0f);
    EXPECT_EQ(w.lat0, 2.0f);
    EXPECT_EQ(g().at(1, 1), 303.0f);
    EXPECT_FLOAT_EQ(p.limits.lonmin, -117.7f);
    EXPECT_EQ(p.frame.x1in, 1.0f);
}

}  // namespace
