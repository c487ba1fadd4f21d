// The small rules under the netCDF grid reader, without files: which
// coordinates are longitudes and latitudes, heights against depths, no-data
// and packed values, and the cells an axis gives a map (window as the text
// grid's, seam, thinning, uneven spacing, cover).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "track/io/ncgrid/grid_axis.h"
#include "track/io/ncgrid/nc_grid.h"

namespace {

using track::AxisPlan;
using track::Cover;
using track::nc::CoordKind;
using Text = std::optional<std::string>;
// An attribute the file does not carry, which is not the same as one present with empty text.
const Text none;

// The evidence is taken in turn. A standard name settles the kind even against units of metres
// (row "a"). Failing that, units naming a direction decide, matched without regard to case or
// surrounding blanks, and units that are not degrees rule the variable out. Bare "degrees" tells
// no direction, so the name decides, as it does when there are no units at all.
TEST(CoordKind, StandardNameThenUnitsThenName) {
    const struct {
        const char* name;
        Text standard_name, units;
        CoordKind want;
    } cases[] = {
        {"lon", none, none, CoordKind::longitude},
        {"Latitude", none, none, CoordKind::latitude},
        {"x", none, none, CoordKind::longitude},
        {"y", none, Text("degrees"), CoordKind::latitude},
        {"nav_lon", none, Text("degrees_east"), CoordKind::longitude},
        {"phi", none, Text(" Degrees_North "), CoordKind::latitude},
        {"a", Text("longitude"), Text("m"), CoordKind::longitude},
        {"b", Text("latitude"), none, CoordKind::latitude},
        // a projected grid in metres is not one of degrees, whatever its names
        {"x", none, Text("m"), CoordKind::none},
        {"lat", none, Text("km"), CoordKind::none},
        {"time", none, Text("days since 2000-01-01"), CoordKind::none},
        {"depth", none, none, CoordKind::none},
        // a longitude unit wins over a latitude name
        {"lat", none, Text("degree_E"), CoordKind::longitude},
    };
    for (const auto& c : cases)
        EXPECT_EQ(track::nc::coord_kind(c.name, c.standard_name, c.units), c.want) << c.name;
}

// The result is the factor that turns a stored value into a depth, positive downwards: -1 for
// heights, 1 for depths. A variable with nothing to tell, such as "Band1" or a bare "z", counts as
// heights, so a new depth name must be recognised explicitly or its values come out negated. A
// long name can overturn that default, as the two described "z" rows show.
TEST(DepthSign, HeightsNegatedDepthsKept) {
    const struct {
        const char* name;
        Text positive, standard_name, long_name;
        int want;
    } cases[] = {
        {"elevation", none, Text("height_above_mean_sea_level"), none, -1},
        {"topo", Text("up"), none, none, -1},
        {"z", none, none, none, -1},
        {"z", none, none, Text("Elevation relative to sea level"), -1},
        {"Band1", none, none, none, -1},
        {"alt", none, Text("surface_altitude"), none, -1},
        {"depth", none, none, none, 1},
        {"bathymetry", none, none, none, 1},
        {"Bathy_m", none, none, none, 1},
        {"z", none, none, Text("Depth below sea surface"), 1},
        {"h", none, Text("sea_floor_depth_below_sea_surface"), none, 1},
        {"elevation", Text("DOWN"), none, none, 1},
        // the positive attribute decides over names and standard names
        {"depth", Text("up"), Text("sea_floor_depth_below_geoid"), none, -1},
        // a standard name decides over the variable's name
        {"depth", none, Text("altitude"), none, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(track::nc::depth_sign(c.name, c.positive, c.standard_name, c.long_name), c.want) << c.name;
}

TEST(Decode, MasksUnpacksAndTurnsSign) {
    track::nc::Decode packed;
    packed.packed = true;
    packed.scale = 0.5;
    packed.offset = -1000.0;
    packed.no_data = {-32768.0, -32767.0};
    packed.valid_min = -30000.0;
    packed.valid_max = 30000.0;
    packed.sign = -1;

    // The same packing, but with limits that apply after unpacking: 2100 becomes 50, which is
    // above 0 and so masked. With the limits in stored units above, 2100 is in range and gives
    // -50.
    track::nc::Decode range_unpacked = packed;
    range_unpacked.valid_unpacked = true;
    range_unpacked.valid_min = -2000.0;
    range_unpacked.valid_max = 0.0;

    // The sign is set because a default Decode negates, as the plain rows show. With 8 bits the
    // stored -56 is read as -56 + 256 = 200.
    track::nc::Decode unsigned_bytes;
    unsigned_bytes.unsigned_bits = 8;
    unsigned_bytes.sign = 1;

    track::nc::Decode plain;  // heights, nothing else
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const track::nc::Decode* d;
        double stored;
        float want;
        const char* what;
    } cases[] = {
        {&packed, 100.0, 950.0f, "elevation -950 m unpacked and negated"},
        {&packed, 2100.0, -50.0f, "land above the sea: a negative depth"},
        {&packed, -32768.0, 0.0f, "fill value"},
        {&packed, -32767.0, 0.0f, "missing value"},
        {&packed, 31000.0, 0.0f, "above the valid range, in stored units"},
        {&packed, -30000.0, 16000.0f, "valid range inclusive"},
        {&range_unpacked, 2100.0, 0.0f, "above the valid range, in unpacked units"},
        {&range_unpacked, 100.0, 950.0f, "inside the unpacked range"},
        {&unsigned_bytes, -56.0, 200.0f, "a byte stored signed, meant unsigned"},
        {&plain, nan, 0.0f, "NaN"},
        {&plain, std::numeric_limits<double>::infinity(), 0.0f, "infinity"},
        {&plain, 1e300, 0.0f, "beyond a 32-bit real"},
        {&plain, -4321.25, 4321.25f, "plain height"},
        {&plain, 0.0, 0.0f, "the coast"},
    };
    // Exact comparison works since each expected depth is exact in a 32-bit real. A NaN let
    // through would fail here too, as it equals nothing, and -0 from negating the coast still
    // equals 0.
    for (const auto& c : cases) EXPECT_EQ(c.d->depth(c.stored), c.want) << c.what;
}

// Finiteness has to be tested apart from order, because 1, 2, inf does increase. A single value is
// refused as well: it has neither a direction nor a spacing.
TEST(Monotonic, OnlyStrictOrderOfFiniteValues) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(track::monotonic(std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(track::monotonic(std::vector<double>{3, 2, 1}));
    EXPECT_FALSE(track::monotonic(std::vector<double>{1, 2, 2}));
    EXPECT_FALSE(track::monotonic(std::vector<double>{1, 3, 2}));
    EXPECT_FALSE(track::monotonic(std::vector<double>{1, 2, inf}));
    EXPECT_FALSE(track::monotonic(std::vector<double>{std::nan(""), 2, 3}));
    EXPECT_FALSE(track::monotonic(std::vector<double>{1}));
}

// A null fault marks an axis that can be used. The value 1.18e224 is finite and in order, so only
// the limit on size catches it. Closeness is judged relative to the value: near 9999 a millionth
// is about 0.01, so gaps of 0.0001 are refused, while 0.0003 beside 0.0006 passes. Near 9999
// neighbouring 32-bit reals are about 0.001 apart and could not hold the finer gaps.
TEST(AxisFault, CoordinatesCellsCanBePlacedBy) {
    const struct {
        std::vector<double> coord;
        const char* fault;
    } cases[] = {
        {{-180, 0, 180}, nullptr},
        {{0.0, 0.0003, 0.0006}, nullptr},  // one arc second
        {{3, 2, 2}, "are not all numbers in increasing or decreasing order"},
        {{43, 43.5, 44, 1.18e224}, "lie beyond 10000 degrees"},
        {{-20000, 0}, "lie beyond 10000 degrees"},
        {{10, 10 + 1e-12, 11}, "are too close together (less than a millionth of their value)"},
        {{9999, 9999.0001, 9999.0002}, "are too close together (less than a millionth of their value)"},
    };
    for (const auto& c : cases) {
        const auto fault = track::axis_fault(c.coord);
        if (c.fault) {
            EXPECT_EQ(fault.value_or("<none>"), c.fault);
        } else {
            // The streamed message is evaluated only when the check fails, which is when there is
            // a fault to dereference.
            EXPECT_FALSE(fault.has_value()) << *fault;
        }
    }
}

// Each value is multiplied out from the first, not summed step by step, so rounding does not build
// up along a long axis. The last value is first + step * (n - 1).
std::vector<double> even(double first, double step, int n) {
    std::vector<double> v;
    for (int k = 0; k < n; ++k) v.push_back(first + step * k);
    return v;
}

std::vector<double> reversed(std::vector<double> v) { return {v.rbegin(), v.rend()}; }

// In the uneven rows the finest gap is sought only among the cells the window needs: 12..25 is
// bracketed by 10, 19, 27, whose smallest gap is 8, not the 7 between 27 and 34. New centres 10,
// 18, 26, 34 then take the nearest stored value, indices 1 to 4. In the last row the fine step of
// 1 is widened by stride 4 to centres 0, 4, 8, 12, 16, 20; 12 is nearer to 8 and 16 nearer to 20,
// hence the repeated indices.
TEST(PlanAxis, CellsForTheMap) {
    const struct {
        const char* what;
        std::vector<double> coord;
        // The map's edges. Longitudes may run past 180, as in 175..185, and stored columns are
        // shifted by whole turns to meet them.
        float lo, hi;
        bool longitude;
        int max_cells;
        // Centre of the first cell and the spacing after any thinning, always running upwards even
        // when the file is stored north first.
        float first, step;
        // For each map cell, the index into coord that feeds it. Indices may run downwards, jump
        // back at the seam or repeat, so they must not be taken for one contiguous run.
        std::vector<std::size_t> src;
        int stride;
        bool seam, resampled;
    } cases[] = {
        {"window one cell beyond each edge, as the text grid's", even(10, 0.5, 5), 10.2f, 11.3f, false, 3000,
         10.0f, 0.5f, {0, 1, 2, 3}, 1, false, false},
        {"rows stored north first come out south first", reversed(even(10, 0.5, 5)), 10.2f, 11.3f, false, 3000,
         10.0f, 0.5f, {4, 3, 2, 1}, 1, false, false},
        {"clamped to the grid", even(10, 0.5, 5), 9.0f, 13.0f, false, 3000, 10.0f, 0.5f, {0, 1, 2, 3, 4}, 1,
         false, false},
        {"first longitude brought into -180..180", even(190, 1, 5), -169.5f, -167.5f, true, 3000, -170.0f, 1.0f,
         {0, 1, 2, 3}, 1, false, false},
        {"0..360 file under a map at -10..10: two pieces", even(0, 60, 6), -10.0f, 10.0f, true, 3000, -60.0f,
         60.0f, {5, 0, 1}, 1, true, false},
        {"-180..180 file under a map at 175..185", even(-165, 30, 12), 175.0f, 185.0f, true, 3000, 165.0f, 30.0f,
         {11, 0}, 1, true, false},
        {"last column repeating the first is one turn of 360", even(-180, 90, 5), 100.0f, 200.0f, true, 3000,
         90.0f, 90.0f, {3, 0, 1}, 1, true, false},
        {"latitudes never wrap", even(-60, 30, 5), 50.0f, 80.0f, false, 3000, 30.0f, 30.0f, {3, 4}, 1, false,
         false},
        {"thinned by a whole stride to the storage", even(0, 1, 11), 0.0f, 10.0f, false, 4, 0.0f, 4.0f,
         {0, 4, 8}, 4, false, false},
        {"thinned round the seam keeps the far cell", even(0, 30, 12), 0.0f, 330.0f, true, 5, 0.0f, 90.0f,
         {0, 3, 6, 9, 0}, 3, true, false},
        {"uneven (Mercator) spacing resampled to the finest", std::vector<double>{0, 10, 19, 27, 34}, 12.0f, 25.0f,
         false, 3000, 10.0f, 8.0f, {1, 2, 3, 4}, 1, false, true},
        {"uneven and stored north first", reversed({0, 10, 19, 27, 34}), 12.0f, 25.0f, false, 3000, 10.0f, 8.0f,
         {3, 2, 1, 0}, 1, false, true},
        {"uneven and thinned", std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 20}, 0.5f, 19.0f, false, 6, 0.0f,
         4.0f, {0, 4, 8, 8, 9, 9}, 4, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AxisPlan p = track::plan_axis(c.coord, c.lo, c.hi, c.longitude, c.max_cells);
        // Exact equality holds because the expected centres and steps are whole or half degrees,
        // which 32-bit reals store exactly.
        EXPECT_EQ(p.first, c.first);
        EXPECT_EQ(p.step, c.step);
        EXPECT_EQ(p.src, c.src);
        EXPECT_EQ(p.stride, c.stride);
        EXPECT_EQ(p.seam, c.seam);
        EXPECT_EQ(p.resampled, c.resampled);
        EXPECT_LE(p.src.size(), static_cast<std::size_t>(c.max_cells));
    }
}

// The cell limit is left to its default here. The centres start half a cell inside -180, so n
// cells span exactly one turn, but the axis is passed as no longitude: src is then a single rising
// run, and the unsigned differences below cannot wrap.
TEST(PlanAxis, ThinningStaysWithinTheStorageForAnyWidth) {
    for (int n : {3000, 3001, 5999, 6000, 6001, 21600, 86400}) {
        const auto c = even(-180.0 + 180.0 / n, 360.0 / n, n);
        const AxisPlan p = track::plan_axis(c, -179.0f, 179.0f, false);
        EXPECT_LE(p.src.size(), static_cast<std::size_t>(track::MXGRID)) << n;
        // Guards against thinning too hard: a count just over the limit needs a stride of 2, which
        // still leaves about half of it.
        EXPECT_GE(p.src.size(), static_cast<std::size_t>(track::MXGRID / 2)) << n;
        for (std::size_t m = 1; m < p.src.size(); ++m)
            ASSERT_EQ(p.src[m] - p.src[m - 1], static_cast<std::size_t>(p.stride)) << n;
        // The last cell reaches the map's east edge within one thinned cell.
        EXPECT_GE(p.first + p.step * static_cast<float>(p.src.size()), 179.0f) << n;
    }
}

TEST(PlanAxis, CoverOfTheMapByCellEdges) {
    // The edges lie half a step outside the end centres, 10 - 0.25 and 12 + 0.25. That is why
    // 9.8..12.2 is inside although it reaches past both centres, and 9.7..11 only partly covered.
    // With longitude set, -350..-349 is the same as 10..11.
    const auto c = even(10, 0.5, 5);  // cells from 9.75 to 12.25
    const struct {
        float lo, hi;
        bool longitude;
        Cover want;
    } cases[] = {
        {9.8f, 12.2f, false, Cover::inside},  {9.7f, 11.0f, false, Cover::partly},
        {11.0f, 12.3f, false, Cover::partly}, {12.3f, 13.0f, false, Cover::outside},
        {5.0f, 9.7f, false, Cover::outside},  {5.0f, 20.0f, false, Cover::partly},
        {-350.0f, -349.0f, true, Cover::inside},  // a whole turn away
    };
    for (const auto& k : cases)
        EXPECT_EQ(track::plan_axis(c, k.lo, k.hi, k.longitude).cover, k.want) << k.lo << ".." << k.hi;
    // A world-round longitude axis covers every map.
    EXPECT_EQ(track::plan_axis(even(0, 60, 6), -500.0f, 500.0f, true).cover, Cover::inside);
}

}  // namespace
