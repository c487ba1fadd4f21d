// The map's longitude axis: which missions jump across 180 degrees, and
// their table's longitudes put on an axis that runs on past 180.
#include "track/model/lon_axis.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "track/model/map_limits.h"

namespace {

using track::LonAxis;
// Marks a longitude the table does not have. It has to pass through put_on_axis unchanged, and a
// fix that carries it is left out of the mission's fixes.
constexpr float kNone = track::kMissingLon;

// Neither the gap nor the signs alone tell a jump. 170 to -170 is 340 apart as written and jumps,
// but 190 to -170 is 360 apart and does not, since 190 brought round is -170, the same place. 10
// to -10 changes sign over 20 degrees only, and 90 to -90 is exactly 180 apart either way.
TEST(LonAxis, NeighboursJumpAcross180) {
    const struct {
        const char* what;
        float a, b;
        bool jump;
    } cases[] = {
        {"the short way across 180", 179.9f, -179.9f, true},
        {"and back", -179.9f, 179.9f, true},
        {"20 degrees across 180", 170.0f, -170.0f, true},
        {"from 180 itself", 180.0f, -179.9f, true},
        {"from -180 itself", -180.0f, 179.9f, true},
        {"across 0, not 180", 10.0f, -10.0f, false},
        {"half the globe apart: no shorter way", 90.0f, -90.0f, false},
        {"same sign", 179.9f, 179.95f, false},
        {"a file that continues past 180 itself", 179.9f, 180.2f, false},
        {"continued, then past 180 as written", 181.0f, 180.2f, false},
        {"opposite signs at one place (190 is -170)", 190.0f, -170.0f, false},
        {"opposite signs, either side of 0 once brought round", 350.0f, -5.0f, false},
        {"written a turn west, then east", -181.0f, 179.5f, false},
        {"zero has no sign", 0.0f, -179.9f, false},
    };
    for (const auto& c : cases) EXPECT_EQ(track::jumps_across_180(c.a, c.b), c.jump) << c.what;
}

// Makes one dive of each pair: its start longitude, then its end. The list has to fit the table's
// arrays.
std::unique_ptr<track::DiveTable> table(const std::vector<std::pair<float, float>>& lons) {
    auto t = std::make_unique<track::DiveTable>();
    track::reset_dives(*t);
    t->ndive = static_cast<int>(lons.size());
    for (std::size_t k = 0; k < lons.size(); ++k) {
        t->lon1[k] = lons[k].first;
        t->lon2[k] = lons[k].second;
        t->lat1[k] = t->lat2[k] = -17.0f;
    }
    return t;
}

// One jump inside one mission is enough: 179.98 to -179.95 continues the axis for all of them.
// Fixes written 179.98 and 180.05 are 0.07 apart, so they run on past 180 without a jump.
TEST(LonAxis, ContinuedWhenAnyMissionsNeighboursJump) {
    const struct {
        const char* what;
        std::vector<std::vector<float>> missions;
        bool continued;
    } cases[] = {
        {"no mission", {}, false},
        {"one fix", {{-179.9f}}, false},
        {"drifting east across 180", {{179.6f, 179.8f, 179.98f, -179.95f, -179.6f}}, true},
        {"all west of 180", {{-179.98f, -179.6f}}, false},
        {"written past 180 all along", {{179.6f, 179.98f, 180.05f, 180.4f}}, false},
        {"across 0", {{-0.5f, 0.5f}}, false},
        {"the second of two missions", {{10.0f, 11.0f}, {179.9f, -179.9f}}, true},
        // One mission ends west of 180, the next begins east of it: two
        // missions are never neighbours.
        {"only between two missions", {{-179.9f, -179.8f}, {179.8f, 179.9f}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(track::lon_axis(c.missions), LonAxis{c.continued}) << c.what;
}

TEST(LonAxis, TableFixesInFileOrderMissingOnesSkipped) {
    const struct {
        const char* what;
        std::vector<std::pair<float, float>> dives;
        std::vector<float> fixes;
        bool continued;
    } cases[] = {
        {"start then end of each dive", {{179.9f, 179.96f}, {179.96f, -179.98f}}, {179.9f, 179.96f, 179.96f, -179.98f},
         true},
        {"within one dive", {{179.99f, -179.99f}}, {179.99f, -179.99f}, true},
        // Missing fixes between two present ones: they are still neighbours.
        {"across a missing end and start", {{179.9f, kNone}, {kNone, -179.9f}}, {179.9f, -179.9f}, true},
        {"no jump", {{1.0f, 2.0f}, {kNone, 3.0f}}, {1.0f, 2.0f, 3.0f}, false},
    };
    for (const auto& c : cases) {
        const auto t = table(c.dives);
        // The list is compared as well as the axis, because a fix dropped or out of order can
        // still give the right axis.
        EXPECT_EQ(track::fix_longitudes(*t), c.fixes) << c.what;
        EXPECT_EQ(track::lon_axis(*t), LonAxis{c.continued}) << c.what;
    }
    // Entries beyond the declared dives are not the mission's.
    auto t = table({{179.9f, 179.95f}});
    // Index 1 is a second dive while ndive stays 1. If it were read, 179.95 to -179.9 would be a
    // jump and the axis would be continued.
    t->lon1[1] = -179.9f;
    EXPECT_EQ(track::lon_axis(*t), LonAxis{});
}

// Longitudes are first brought into -180..180; a continued axis then adds 360 to the negative
// ones. So -1 becomes 359, and 180.2 goes to -179.8 and back to 180.2. Both -180 and 180 stand on
// the plain axis: 540 comes out as 180, not -180.
TEST(LonAxis, TablePutOnTheAxis) {
    const struct {
        float in;
        float plain, continued;  // after put_on_axis
    } cases[] = {
        {179.9f, 179.9f, 179.9f},
        {-179.9f, -179.9f, 180.1f},
        {-180.0f, -180.0f, 180.0f},
        {180.2f, -179.8f, 180.2f},  // brought into -180..180 first
        {540.0f, 180.0f, 180.0f},
        {-1.0f, -1.0f, 359.0f},
        {0.0f, 0.0f, 0.0f},
        {kNone, kNone, kNone},
    };
    for (const bool continued : {false, true}) {
        auto t = std::make_unique<track::DiveTable>();
        track::reset_dives(*t);
        t->ndive = static_cast<int>(std::size(cases));
        for (std::size_t k = 0; k < std::size(cases); ++k) t->lon1[k] = t->lon2[k] = cases[k].in;
        track::put_on_axis(*t, LonAxis{continued});
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const float want = continued ? cases[k].continued : cases[k].plain;
            EXPECT_FLOAT_EQ(t->lon1[k], want) << cases[k].in << (continued ? " continued" : "");
            EXPECT_FLOAT_EQ(t->lon2[k], want) << cases[k].in << (continued ? " continued" : "");
        }
    }
}

// A mission's fixes between -179.0 and 181.0 (written -179.0): as one piece
// its map spans 2.4 degrees; on -180..180 it spans the globe.
TEST(LonAxis, LimitsOfAContinuedTableSpanTheMission) {
    // The jump lies inside dive 2, from 179.8 to -179.4.
    const auto raw = table({{179.0f, 179.8f}, {179.8f, -179.4f}, {-179.4f, -179.0f}});
    const LonAxis axis = track::lon_axis(*raw);
    ASSERT_TRUE(axis.continued);
    // Works on a copy: raw keeps the longitudes as written for the plain axis further down.
    auto t = std::make_unique<track::DiveTable>(*raw);
    track::put_on_axis(*t, axis);
    const auto m = track::data_limits(*t, 1, 3, axis);
    ASSERT_TRUE(m);
    // The fixes run from 179.0 to 181.0, and a tenth of that width, 0.2, is added on both sides.
    EXPECT_FLOAT_EQ(m->lonmin, 178.8f);
    EXPECT_FLOAT_EQ(m->lonmax, 181.2f);
    EXPECT_TRUE(m->axis.continued);
    // Dive 3 alone lies wholly past 180: its west edge is not held at 180.
    const auto past = track::data_limits(*t, 3, 3, axis);
    ASSERT_TRUE(past);
    // Dive 3 runs from 180.6 to 181.0, so the margin here is 0.04.
    EXPECT_FLOAT_EQ(past->lonmin, 180.56f);
    EXPECT_FLOAT_EQ(past->lonmax, 181.04f);

    auto plain = std::make_unique<track::DiveTable>(*raw);
    track::put_on_axis(*plain, LonAxis{});
    const auto globe = track::data_limits(*plain, 1, 3);
    ASSERT_TRUE(globe);
    EXPECT_FALSE(globe->axis.continued);
    // On -180..180 the same fixes reach from -179.4 to 179.8, which is 359.2 degrees.
    EXPECT_GT(globe->lonmax - globe->lonmin, 358.0f);
}

}  // namespace
