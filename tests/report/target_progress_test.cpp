#include "track/report/target_progress.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "track/report/dive_rows.h"
#include "track/report/flag_wording.h"

namespace {

using track::Arrival;
using track::DiveRow;
using track::Route;
using track::Target;

// 2025-07-28 00:00 UTC.
constexpr double kStart = 1753660800.0;
constexpr double kDive = 2 * 3600.0;  // seconds a dive
constexpr double kSpeed = 0.25;       // m/s over ground

// A mission that steers straight at A (47.5 N, 124.5 W; radius 1 km, goto
// B) from 47 N, 125 W at kSpeed: each dive starts where the last ended and
// runs kDive seconds along the geodesic to A.
struct Mission {
    Route route;
    std::vector<DiveRow> rows;
};

Mission straight_at_target(int dives) {
    Mission m;
    m.route.targets = {Target{"A", 47.5, -124.5, 1000.0, 1}, Target{"B", 47.6, -124.0, 500.0, 1}};
    const auto& wgs = GeographicLib::Geodesic::WGS84();
    const GeographicLib::GeodesicLine line = wgs.InverseLine(47.0, -125.0, 47.5, -124.5);
    for (int d = 0; d < dives; ++d) {
        DiveRow r;
        r.dive = d + 1;
        line.Position(d * kDive * kSpeed, *(r.start_lat = 0.0), *(r.start_lon = 0.0));
        line.Position((d + 1) * kDive * kSpeed, *(r.end_lat = 0.0), *(r.end_lon = 0.0));
        r.start_time = kStart + d * kDive;
        r.end_time = kStart + (d + 1) * kDive;
        m.rows.push_back(r);
    }
    return m;
}

// From 47 N, 125 W to A on WGS 84, as pyproj's Geod(ellps="WGS84").inv gives it.
constexpr double kToA = 67250.322;

TEST(TargetProgress, SteeringStraightAtATarget) {
    const Mission m = straight_at_target(38);
    const auto p = track::target_progress(m.route, m.rows);
    ASSERT_EQ(p.size(), m.rows.size());
    // A dive moves 1.8 km: dive 37 ends 650 m short of A, inside its radius.
    const std::size_t arriving = 36;
    for (std::size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(p[i].arrived, i == arriving);
        EXPECT_EQ(p[i].target, i < arriving ? 0u : 1u);
        ASSERT_TRUE(p[i].made_good_cm_s);
        if (i > arriving) continue;
        // Every dive makes good its whole speed towards A.
        EXPECT_NEAR(*p[i].made_good_cm_s, 100.0 * kSpeed, 1e-6);
        if (i == arriving) continue;
        EXPECT_NEAR(*p[i].distance_km, (kToA - (i + 1) * kDive * kSpeed) / 1000.0, kToA * 1e-6);
        // North-east along the geodesic, its azimuth growing on the way.
        EXPECT_GT(*p[i].bearing_deg, i == 0 ? 34.068 : *p[i - 1].bearing_deg);
        EXPECT_LT(*p[i].bearing_deg, 34.5);
        // The arrival at the pace of the last day is the one of the whole
        // mission: at the edge of A's radius, 66.25 km at 25 cm/s from
        // 00:00 on 28 July.
        EXPECT_EQ(p[i].headway, track::Headway::closing);
        ASSERT_EQ(p[i].arrival.kind, Arrival::Kind::at_time);
        EXPECT_EQ(track::arrival_short(p[i].arrival), "2025-07-31 01:37 UTC");
        EXPECT_NEAR(p[i].arrival.value, kStart + (kToA - 1000.0) / kSpeed, 60.0);
        // The distance left falls by the distance made good.
        if (i > 0) {
            const double made_good_km = *p[i].made_good_cm_s / 100.0 * kDive / 1000.0;
            EXPECT_NEAR(*p[i - 1].route_left_km - *p[i].route_left_km, made_good_km, 1e-6);
        }
    }
    // Past A the glider steers for B, which is no nearer for its going on
    // along the old line.
    EXPECT_NEAR(*p[arriving].route_left_km, *p[arriving].distance_km, 1e-9);
    EXPECT_LT(*p[arriving + 1].made_good_cm_s, 100.0 * kSpeed);
}

TEST(TargetProgress, AgreesWithPyprojGeodesics) {
    // End fix, target, and pyproj's distance (m) and azimuth on WGS 84.
    const struct {
        double lat, lon, tlat, tlon, metres, bearing;
    } cases[] = {
        {47.0, -125.0, 47.5, -124.5, 67250.322, 34.0680},
        {-33.9, 151.2, -34.5, 150.5, 92693.234, 223.9129},
        {10.0, 179.5, 10.5, -179.5, 122722.096, 63.1264},  // across 180 degrees
        {60.0, 5.0, 60.0, 5.3, 16739.986, 89.8701},
        {0.0, -30.0, -0.2, -30.0, 22114.856, 180.0},
    };
    for (const auto& c : cases) {
        Route route;
        route.targets = {Target{"T", c.tlat, c.tlon, 0.0, 0}};
        DiveRow r;
        r.end_lat = c.lat;
        r.end_lon = c.lon;
        const auto p = track::target_progress(route, std::vector<DiveRow>{r});
        ASSERT_TRUE(p[0].distance_km);
        EXPECT_NEAR(*p[0].distance_km * 1000.0, c.metres, c.metres * 0.001);
        EXPECT_NEAR(*p[0].bearing_deg, c.bearing, 0.1);
        EXPECT_NEAR(*p[0].route_left_km, *p[0].distance_km, 1e-12);
    }
}

TEST(TargetProgress, ArrivalKinds) {
    Route route;
    route.targets = {Target{"T", 0.0, 1.0, 0.0, 0}};
    const auto one = [&](double start_lon, double end_lon, bool dated) {
        DiveRow r;
        r.start_lat = r.end_lat = 0.0;
        r.start_lon = start_lon;
        r.end_lon = end_lon;
        if (dated) {
            r.start_time = kStart;
            r.end_time = kStart + 86400.0;
        } else {
            r.start_day = 100.0;
            r.end_day = 101.0;
        }
        return track::target_progress(route, std::vector<DiveRow>{r})[0];
    };
    // Days of the year only: the arrival is a count of days, here about
    // 0.9 degrees of longitude at 0.1 a day.
    const auto days = one(0.0, 0.1, false);
    EXPECT_EQ(days.arrival.kind, Arrival::Kind::in_days);
    EXPECT_EQ(track::arrival_text(days.arrival), "in 9.0 days");
    const auto losing = one(0.1, 0.0, true);
    EXPECT_EQ(losing.headway, track::Headway::losing_ground);
    EXPECT_EQ(track::arrival_text(losing.arrival), "");
    EXPECT_LT(*losing.made_good_cm_s, 0.0);
    // A dive of no duration measures no pace.
    DiveRow still;
    still.end_lat = 0.0;
    still.end_lon = 0.0;
    const auto unknown = track::target_progress(route, std::vector<DiveRow>{still})[0];
    EXPECT_EQ(unknown.arrival.kind, Arrival::Kind::none);
    EXPECT_EQ(unknown.headway, track::Headway::unknown);
    EXPECT_EQ(track::arrival_text(unknown.arrival), "");
    EXPECT_EQ(track::headway_word(unknown.headway), "");
    EXPECT_FALSE(unknown.made_good_cm_s);
}

TEST(TargetProgress, OnlyTheLastDayOfDivesSetsThePace) {
    Route route;
    route.targets = {Target{"T", 0.0, 2.0, 0.0, 0}};
    // Two days away from the target, then a day towards it: the pace is
    // the last day's alone.
    std::vector<DiveRow> rows;
    const double lons[] = {0.5, 0.4, 0.3, 0.4};
    for (int d = 0; d < 3; ++d) {
        DiveRow r;
        r.start_lat = r.end_lat = 0.0;
        r.start_lon = lons[d];
        r.end_lon = lons[d + 1];
        r.start_time = kStart + d * 86400.0;
        r.end_time = kStart + (d + 1) * 86400.0;
        rows.push_back(r);
    }
    const auto p = track::target_progress(route, rows);
    EXPECT_EQ(p[1].headway, track::Headway::losing_ground);
    EXPECT_EQ(p[1].arrival.kind, Arrival::Kind::none);
    ASSERT_EQ(p[2].arrival.kind, Arrival::Kind::at_time);
    // 1.6 degrees at 0.1 a day: 16 days after the last dive's end.
    EXPECT_NEAR(p[2].arrival.value, kStart + 3 * 86400.0 + 16 * 86400.0, 3600.0);
}

// A mission along the equator, where the distance to a target on it is
// its difference of longitude times the equator's radius: every figure is
// known. Target T lies 20 km east of 0 N, 0 E with a radius of 2 km, the
// end of the route; each dive runs 2 hours unless it says otherwise.
TEST(TargetProgress, AFixtureMissionWithKnownAnswers) {
    constexpr double kMetresPerDegree = 6378137.0 * 3.14159265358979323846 / 180.0;
    constexpr double kHour = 3600.0, kYear = 8760.0;
    Route route;
    route.targets = {Target{"T", 0.0, 20000.0 / kMetresPerDegree, 2000.0, 0}};
    const std::string swapped = "times impossible: ends before it starts";
    const struct {
        double from_m, to_m;       // metres east of 0 E, start and end fix
        double start_h, end_h;     // hours after kStart
        track::Headway headway;
        std::optional<double> made_good;  // cm/s
        std::optional<track::Pace> pace;
        std::optional<double> arrival;    // seconds after kStart
        std::string note;
    } dives[] = {
        // Closing at 25 cm/s: the edge of the radius, 18 km east, at 20:00.
        {0, 1800, 0, 2, track::Headway::closing, 25.0, track::Pace{25.0, 1}, 72000.0, ""},
        {1800, 3600, 2, 4, track::Headway::closing, 25.0, track::Pace{25.0, 2}, 72000.0, ""},
        {3600, 5400, 4, 6, track::Headway::closing, 25.0, track::Pace{25.0, 3}, 72000.0, ""},
        {5400, 7200, 6, 8, track::Headway::closing, 25.0, track::Pace{25.0, 4}, 72000.0, ""},
        // A dive that loses ground while the day still closes: an arrival.
        {7200, 6300, 8, 10, track::Headway::not_closing, -12.5, track::Pace{17.5, 5}, 36000.0 + 11700.0 / 0.175, ""},
        {6300, 5400, 10, 12, track::Headway::not_closing, -12.5, track::Pace{12.5, 6}, 43200.0 + 12600.0 / 0.125, ""},
        // The third in a row, and a longer dive: losing ground at the mean
        // of their speeds made good, no arrival.
        {5400, 4500, 12, 15, track::Headway::losing_ground, -900.0 / 108.0, track::Pace{-100.0 / 9.0, 3},
         std::nullopt, ""},
        // Its times swapped: no speed, no pace, and it sets no other's.
        {4500, 6300, 16, 14, track::Headway::unknown, std::nullopt, std::nullopt, std::nullopt, swapped},
        // The day's pace: the ground closed over the time taken.
        {6300, 8100, 16, 18, track::Headway::closing, 25.0, track::Pace{630000.0 / 61200.0, 8},
         64800.0 + 9900.0 / (6300.0 / 61200.0), ""},
        // Dated a year late: the only dive of its own day.
        {8100, 3200, kYear + 18, kYear + 20, track::Headway::losing_ground, -4900.0 / 72.0,
         track::Pace{-4900.0 / 72.0, 1}, std::nullopt, ""},
        // The dive dated later than this one's end is none of its day.
        {3200, 5000, 20, 22, track::Headway::closing, 25.0, track::Pace{810000.0 / 68400.0, 9},
         79200.0 + 13000.0 / (8100.0 / 68400.0), ""},
        // A year long: impossible, and out of every pace.
        {5000, 6800, 22, kYear + 24, track::Headway::unknown, std::nullopt, std::nullopt, std::nullopt,
         "times impossible: lasts 365.1 days"},
        {6800, 8600, 24, 26, track::Headway::closing, 25.0, track::Pace{810000.0 / 68400.0, 9},
         93600.0 + 9400.0 / (8100.0 / 68400.0), ""},
        // Ending 1.5 km from T: arrived, at the end of the route.
        {8600, 18500, 26, 28, track::Headway::arrived, 137.5, std::nullopt, std::nullopt, ""},
    };
    std::vector<DiveRow> rows;
    for (const auto& d : dives) {
        DiveRow r;
        r.dive = static_cast<int>(rows.size()) + 1;
        r.start_lat = r.end_lat = 0.0;
        r.start_lon = d.from_m / kMetresPerDegree;
        r.end_lon = d.to_m / kMetresPerDegree;
        r.start_time = kStart + d.start_h * kHour;
        r.end_time = kStart + d.end_h * kHour;
        rows.push_back(r);
    }
    const auto p = track::target_progress(route, rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& d = dives[i];
        SCOPED_TRACE("dive " + std::to_string(i + 1));
        EXPECT_EQ(track::headway_word(p[i].headway), track::headway_word(d.headway));
        EXPECT_EQ(p[i].arrived, d.headway == track::Headway::arrived);
        ASSERT_EQ(p[i].made_good_cm_s.has_value(), d.made_good.has_value());
        if (d.made_good) {
            EXPECT_NEAR(*p[i].made_good_cm_s, *d.made_good, 1e-6);
        }
        ASSERT_EQ(p[i].pace.has_value(), d.pace.has_value());
        if (d.pace) {
            EXPECT_NEAR(p[i].pace->cm_s, d.pace->cm_s, 1e-6);
            EXPECT_EQ(p[i].pace->dives, d.pace->dives);
        }
        ASSERT_EQ(p[i].arrival.kind == Arrival::Kind::at_time, d.arrival.has_value());
        // Never before the dive's own end.
        if (d.arrival) {
            EXPECT_NEAR(p[i].arrival.value, kStart + *d.arrival, 1.0);
            EXPECT_GE(p[i].arrival.value, *rows[i].end_time);
        }
        EXPECT_EQ(track::times_phrase(rows[i]), d.note);
    }
    // The header's words for the dives that lost ground, and for one that
    // closes; a picture's title leaves the pace out.
    track::add_progress(rows, route);
    EXPECT_EQ(track::next_target_text(rows[6]),
              "T, 15.5 km, losing ground (\xE2\x88\x92" "11.1 cm/s over the last 3 dives)");
    EXPECT_EQ(track::next_target_text(rows[9]),
              "T, 16.8 km, losing ground (\xE2\x88\x92" "68.1 cm/s over the last dive)");
    EXPECT_EQ(track::next_target_text(rows[9], false), "T, 16.8 km, losing ground");
    EXPECT_EQ(track::next_target_text(rows[12], false), "T, 11.4 km, closing, arriving 2025-07-30 00:03 UTC");
    EXPECT_EQ(track::next_target_text(rows[12]),
              "T, 11.4 km, closing (11.8 cm/s over the last 9 dives), arriving 2025-07-30 00:03 UTC");
    EXPECT_EQ(track::next_target_text(rows[13]), "T, 1.5 km, arrived");
}

// A dive that ends on the radius arrives: also one of no radius ending on
// the target itself. A dive that arrives switches to the target's goto.
TEST(TargetProgress, ArrivalOnTheRadiusCounts) {
    Route route;
    route.targets = {Target{"A", 0.5, 0.5, 0.0, 1}, Target{"B", 0.0, 1.0, 500.0, 1}};
    DiveRow r;
    r.start_lat = 0.0;
    r.start_lon = 0.0;
    r.end_lat = 0.5;
    r.end_lon = 0.5;
    r.start_time = kStart;
    r.end_time = kStart + kDive;
    std::vector<DiveRow> rows{r};
    const auto p = track::target_progress(route, rows);
    EXPECT_TRUE(p[0].arrived);
    EXPECT_EQ(p[0].headway, track::Headway::arrived);
    EXPECT_EQ(p[0].target, 1u);
    EXPECT_EQ(p[0].steered, 0u);
    track::add_progress(rows, route);
    EXPECT_EQ(rows[0].reached, "A");
    EXPECT_EQ(track::next_target_text(rows[0]).substr(0, 3), "B, ");
    EXPECT_TRUE(track::next_target_text(rows[0]).ends_with(" km, arrived at A"));
}

TEST(TargetProgress, ADiveWithoutEndFixKeepsItsTarget) {
    Route route;
    route.targets = {Target{"A", 0.0, 0.0, 1000.0, 1}, Target{"B", 0.0, 1.0, 0.0, 1}};
    route.first = 1;
    DiveRow lost;
    const auto p = track::target_progress(route, std::vector<DiveRow>{lost});
    EXPECT_EQ(p[0].target, 1u);
    EXPECT_FALSE(p[0].distance_km);
    EXPECT_EQ(p[0].arrival.kind, Arrival::Kind::none);
}

}  // namespace
