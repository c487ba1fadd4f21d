// The per-dive numbers of a drawn range: times (the file's own or made
// from a science file's days and year), positions, geodesic distance and
// speed over ground, the current and its kind, and what the map drew of
// each dive, checked against the map's own drawing.
#include "orientation_support.h"
#include "track/report/dive_rows.h"
#include "track/report/flag_wording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qpl/plot.h"
#include "qpl/colour.h"
#include "qpl_support.h"
#include "track/map/arrow.h"
#include "track/map/overlay.h"
#include "track/model/epoch_days.h"
#include "track/model/gapfill.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

using track::CurrentKind;
using track::DiveRow;
using track::DiveTable;
constexpr float M = track::kMissingValue;
constexpr float kNoLat = track::kMissingLat;
constexpr float kNoLon = track::kMissingLon;
constexpr float kNoDay = track::kMissingTime;
const std::optional<double> kNone;

const qpl::MapFrame kFrame{1.0f, 7.0f, 1.0f, 9.0f};     // 6 by 8 inches
const track::MapLimits kLimits{10.0f, 11.0f, 43.0f, 44.0f};  // 1/6 degree per inch across, 1/8 up
constexpr float kScale = 0.02f;                          // inches per cm/s

struct Dive {
    float t1, lon1, lat1, t2, lon2, lat2, u, v;
    int flag = 0;
    double start_time = std::numeric_limits<double>::quiet_NaN();
    double end_time = std::numeric_limits<double>::quiet_NaN();
};

// A table holding the dives 1, 2, ..., with their day numbers as the
// driver takes them (whole part of t1).
struct Fixture {
    std::unique_ptr<DiveTable> t = std::make_unique<DiveTable>();
    std::array<int, track::MXPR> day{};
    track::CurrentKinds kinds{};

    explicit Fixture(const std::vector<Dive>& dives) {
        track::reset_dives(*t);
        t->ndive = static_cast<int>(dives.size());
        for (std::size_t i = 0; i < dives.size(); ++i) {
            const Dive& d = dives[i];
            t->t1[i] = d.t1;
            t->lon1[i] = d.lon1;
            t->lat1[i] = d.lat1;
            t->t2[i] = d.t2;
            t->lon2[i] = d.lon2;
            t->lat2[i] = d.lat2;
            t->u[i] = d.u;
            t->v[i] = d.v;
            t->flag[i] = d.flag;
            t->start_time[i] = d.start_time;
            t->end_time[i] = d.end_time;
            day[i] = static_cast<int>(d.t1);
        }
        kinds = track::measured_currents(*t);
    }
    std::vector<DiveRow> rows(int skip = 0, std::optional<int> year = std::nullopt) const {
        return track::dive_rows(*t, day, kinds, selection(skip), kFrame, kLimits, year);
    }
    track::Selection selection(int skip) const { return {1, t->ndive, kScale, skip, 1}; }
};

void expect_value(const std::optional<double>& got, const std::optional<double>& want, double tolerance,
                  const char* what) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        EXPECT_NEAR(*got, *want, tolerance) << what;
    }
}

// ---------------------------------------------------------------- the drawing

// A mission crossing two day boundaries, with a dive without its end
// position, one without any, a flagged current and one so strong that its
// arrow leaves the page's arrow box.
std::vector<Dive> mission() {
    return {
        {201.0f, 10.10f, 43.10f, 201.125f, 10.12f, 43.11f, 3.0f, 4.0f},
        {201.13f, 10.12f, 43.11f, 201.25f, 10.14f, 43.12f, 3.0f, 3.0f},
        {202.0f, 10.14f, 43.12f, 202.1f, 10.16f, 43.13f, -5.0f, 0.0f},
        {202.2f, 10.16f, 43.13f, 202.3f, 10.18f, kNoLat, 0.0f, -2.0f},
        {202.4f, kNoLon, kNoLat, 202.5f, kNoLon, kNoLat, 1.0f, 1.0f, 9},
        {202.6f, 10.20f, 43.15f, 202.7f, 10.22f, 43.16f, 300.0f, 0.0f},
        {203.0f, 10.22f, 43.16f, 203.1f, 10.24f, 43.17f, 1.0f, 1.0f, 9},
        {203.2f, 10.24f, 43.17f, 203.3f, 10.26f, 43.18f, 2.0f, 2.0f},
        {203.4f, 10.26f, 43.18f, 203.5f, 10.28f, 43.19f, 2.0f, -2.0f},
    };
}

// The hard copy of the vectors and the track, as the map draws them.
std::string drawing(const Fixture& f, int skip) {
    plot.plopen_capture(qpltest::kPortrait);
    plot.defcol(track::kMapColours);
    plot.color(track::kVectorColour);
    track::draw_vectors(plot, *f.t, f.selection(skip), kFrame, kLimits);
    track::draw_track(plot, *f.t, f.day, f.selection(skip), kFrame, kLimits);
    return plot.plclose_capture();
}

TEST(DiveRows, SegmentsAndArrowsAreTheOnesTheMapDraws) {
    const Fixture f(mission());
    for (int skip : {0, 1, 2}) {
        SCOPED_TRACE("skip " + std::to_string(skip));
        const std::vector<DiveRow> rows = f.rows(skip);
        ASSERT_EQ(rows.size(), mission().size());
        const std::string eps = drawing(f, skip);

        int arrows = 0, segments = 0;
        std::vector<std::string> colours;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].dive, static_cast<int>(i) + 1);
            arrows += rows[i].arrow_drawn;
            segments += rows[i].segment_drawn;
            if (rows[i].segment_drawn) colours.push_back("RGB0" + std::to_string(rows[i].segment_colour));
        }
        // One fill per arrow; one line per segment, each in the colour
        // selected before it.
        EXPECT_EQ(qpltest::count(eps, "ufill"), arrows);
        EXPECT_EQ(qpltest::count(eps, " D\n"), segments);
        std::vector<std::string> drawn_colours;
        for (const auto& l : qpltest::lines(eps))
            if (l.rfind("RGB0", 0) == 0) drawn_colours.push_back(l);
        drawn_colours.erase(drawn_colours.begin());  // the arrows' red
        EXPECT_EQ(colours, drawn_colours);
    }

    // Which ones, with no skip: dive 4 lacks its end and dive 5 all its
    // positions; dive 6's arrow leaves the box, dive 7's current is flagged.
    const std::vector<DiveRow> rows = f.rows();
    const bool segment[] = {true, true, true, false, false, true, true, true, true};
    const bool arrow[] = {true, true, true, false, false, false, false, true, true};
    const int colour[] = {1, 1, 3, 1, 1, 3, 1, 1, 1};  // days 201, 202, 203; not drawn: 1
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].segment_drawn, segment[i]) << "dive " << i + 1;
        EXPECT_EQ(rows[i].arrow_drawn, arrow[i]) << "dive " << i + 1;
        EXPECT_EQ(rows[i].segment_colour, colour[i]) << "dive " << i + 1;
        EXPECT_EQ(rows[i].arrow_tip_lat.has_value(), arrow[i]) << "dive " << i + 1;
    }
    // Every third dive from the first: 1, 4, 7; only dive 1 has an arrow.
    int with_arrow = 0;
    for (const DiveRow& r : f.rows(2)) with_arrow += r.arrow_drawn ? r.dive : 0;
    EXPECT_EQ(with_arrow, 1);
}

TEST(DiveRows, ArrowBackInDegrees) {
    const Fixture f(mission());
    const DiveRow r = f.rows().front();
    // Page points of the map.
    EXPECT_NEAR(r.segment_start.x, 1.0f + 0.10f * 6.0f, 1e-4f);
    EXPECT_NEAR(r.segment_start.y, 1.0f + 0.10f * 8.0f, 1e-4f);
    EXPECT_NEAR(r.arrow_tip.x - r.arrow_base.x, 3.0f * kScale, 1e-5f);
    EXPECT_NEAR(r.arrow_tip.y - r.arrow_base.y, 4.0f * kScale, 1e-5f);
    // The base is the midpoint of the fixes; the tip 0.06 inch east (0.01
    // degree) and 0.08 inch north (0.01 degree) of it.
    expect_value(r.arrow_base_lon, 10.11, 1e-5, "base longitude");
    expect_value(r.arrow_base_lat, 43.105, 1e-5, "base latitude");
    expect_value(r.arrow_tip_lon, 10.12, 1e-5, "tip longitude");
    expect_value(r.arrow_tip_lat, 43.115, 1e-5, "tip latitude");
}

// The current lines for the files that hold positions: the map's arrow
// where it drew one; else (a bad current, an arrow outside the page's box)
// from the midpoint of the fixes at the map's scale, 1/6 degree per inch
// across and 1/8 up; only the dives of the map's stride.
TEST(DiveRows, CurrentLinesAtTheMapsScale) {
    const Fixture f(mission());
    const double scale = kScale;
    const double east = scale / 6.0, north = scale / 8.0;  // degrees per cm/s
    const struct {
        int skip, dive;
        std::optional<double> base_lon, base_lat, tip_lon, tip_lat;
    } cases[] = {
        {0, 2, 10.13, 43.115, 10.13 + 3 * east, 43.115 + 3 * north},         // drawn: the map's arrow
        {0, 5, kNone, kNone, kNone, kNone},                                 // no fixes
        {0, 6, 10.21, 43.155, 10.21 + 300 * east, 43.155},                   // outside the box
        {0, 7, 10.23, 43.165, 10.23 + east, 43.165 + north},                 // bad (flag 9)
        {1, 2, kNone, kNone, kNone, kNone},                                 // skipped
        {1, 7, 10.23, 43.165, 10.23 + east, 43.165 + north},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("skip " + std::to_string(c.skip) + " dive " + std::to_string(c.dive));
        const DiveRow r = f.rows(c.skip)[static_cast<std::size_t>(c.dive - 1)];
        ASSERT_EQ(r.current_base.has_value(), c.base_lon.has_value());
        ASSERT_EQ(r.current_tip.has_value(), c.base_lon.has_value());
        if (!c.base_lon) continue;
        EXPECT_NEAR(r.current_base->lon, *c.base_lon, 1e-5);
        EXPECT_NEAR(r.current_base->lat, *c.base_lat, 1e-5);
        EXPECT_NEAR(r.current_tip->lon, *c.tip_lon, 1e-5);
        EXPECT_NEAR(r.current_tip->lat, *c.tip_lat, 1e-5);
        if (r.arrow_drawn) {
            EXPECT_EQ(r.current_base->lon, *r.arrow_base_lon);
            EXPECT_EQ(r.current_tip->lat, *r.arrow_tip_lat);
        }
    }
}

// A mission across 180 degrees, which the map spans the long way round:
// the lines start at the midpoint of the fixes the short way, at the
// scale of a square frame of the map's widest side holding the fixes
// with a tenth's margin each side, and stay within -180..180.
TEST(DiveRows, CurrentLinesOfAMissionAcross180) {
    const Fixture f({
        {1.0f, 179.9f, 0.0f, 1.1f, -179.9f, 0.1f, 10.0f, 0.0f},
        {1.2f, -179.9f, 0.1f, 1.3f, -179.7f, 0.1f, 0.0f, -5.0f},
    });
    const track::MapLimits world{-180.0f, 180.0f, -1.0f, 1.0f};
    const std::vector<DiveRow> rows = track::dive_rows(*f.t, f.day, f.kinds, f.selection(0), kFrame, world, std::nullopt);
    // The fixes span 0.4 degree across: 0.48 over the 8 inch side.
    const double per_cms = static_cast<double>(kScale) * 0.48 / 8.0;
    ASSERT_TRUE(rows[0].current_base && rows[1].current_base);
    EXPECT_NEAR(std::abs(rows[0].current_base->lon), 180.0, 1e-6);
    EXPECT_NEAR(rows[0].current_base->lat, 0.05, 1e-6);
    EXPECT_NEAR(rows[0].current_tip->lon, -180.0 + 10.0 * per_cms, 1e-4);
    EXPECT_NEAR(rows[1].current_base->lon, -179.8, 1e-5);
    EXPECT_NEAR(rows[1].current_tip->lat, 0.1 - 5.0 * per_cms, 1e-6);

    // A map next to 180 degrees draws an arrow beyond it: its line comes
    // back within -180..180 (the tip 0.5 degree east of 179.85).
    const Fixture near({{1.0f, 179.8f, 0.0f, 1.1f, 179.9f, 0.0f, 100.0f, 0.0f}});
    const track::MapLimits east_edge{179.0f, 180.5f, -1.0f, 1.0f};
    const DiveRow r = track::dive_rows(*near.t, near.day, near.kinds, near.selection(0), kFrame, east_edge,
                                       std::nullopt).front();
    ASSERT_TRUE(r.arrow_drawn && r.current_tip);
    EXPECT_NEAR(*r.arrow_tip_lon, 180.35, 1e-4);
    EXPECT_NEAR(r.current_tip->lon, -179.65, 1e-4);
}

// ---------------------------------------------------------------- distance and speed

TEST(DiveRows, GeodesicDistanceAndSpeedOverGround) {
    // One degree of the meridian from the equator on WGS 84: 110574.389 m.
    const double kMeridianDegree = 110.574389;
    const struct {
        const char* what;
        Dive dive;
        std::optional<double> distance_km, speed;
    } cases[] = {
        {"half a day from the days", {1.0f, 10.0f, 0.0f, 1.5f, 10.0f, 1.0f, M, M},
         kMeridianDegree, kMeridianDegree * 1e5 / 43200.0},
        {"the file's full times over its days",
         {1.0f, 10.0f, 0.0f, 1.5f, 10.0f, 1.0f, M, M, 0, 1000.0, 4600.0},
         kMeridianDegree, kMeridianDegree * 1e5 / 3600.0},
        {"a zero-duration dive: no speed", {7.25f, 10.0f, 0.0f, 7.25f, 10.0f, 1.0f, M, M},
         kMeridianDegree, kNone},
        {"ending before it starts: no speed", {7.5f, 10.0f, 0.0f, 7.25f, 10.0f, 1.0f, M, M},
         kMeridianDegree, kNone},
        {"no end time: no speed", {7.25f, 10.0f, 0.0f, kNoDay, 10.0f, 1.0f, M, M}, kMeridianDegree, kNone},
        {"no end latitude: neither", {7.25f, 10.0f, 0.0f, 7.5f, 10.0f, kNoLat, M, M}, kNone, kNone},
        {"no start longitude: neither", {7.25f, kNoLon, 0.0f, 7.5f, 10.0f, 1.0f, M, M}, kNone, kNone},
        {"across the 180th meridian, the short way", {1.0f, 179.5f, 0.0f, 2.0f, -179.5f, 0.0f, M, M},
         111.319491, 111.319491 * 1e5 / 86400.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DiveRow r = Fixture({c.dive}).rows().front();
        expect_value(r.distance_km, c.distance_km, 1e-6, "distance");
        expect_value(r.speed_over_ground_cm_s, c.speed, 1e-6 * (c.speed ? *c.speed : 0.0), "speed");
    }

    // Each position on its own; longitudes in -180..180.
    const DiveRow r = Fixture({{1.0f, 370.0f, 1.0f, 1.5f, kNoLon, -45.0f, M, M}}).rows().front();
    expect_value(r.start_lon, 10.0, 1e-4, "start longitude");
    expect_value(r.start_lat, 1.0, 1e-6, "start latitude");
    expect_value(r.end_lon, kNone, 0.0, "end longitude");
    expect_value(r.end_lat, -45.0, 1e-6, "end latitude");
    EXPECT_FALSE(r.segment_drawn);
}

// ---------------------------------------------------------------- times

TEST(DiveRows, TimesFromTheFileOrFromTheYearOfAScienceFile) {
    const std::vector<Dive> dives = {
        {365.5f, 10.1f, 43.1f, 365.75f, 10.2f, 43.2f, M, M},
        // Over New Year: the end's day is below the first dive's.
        {365.9f, 10.2f, 43.2f, 1.1f, 10.3f, 43.3f, M, M},
        {2.0f, 10.3f, 43.3f, kNoDay, 10.4f, 43.4f, M, M},
        // Full times are the file's own, whatever the year given.
        {2.5f, 10.4f, 43.4f, 2.75f, 10.5f, 43.5f, M, M, 0, 1752969600.0, 1752970507.4},
    };
    const Fixture f(dives);
    const struct {
        std::optional<int> year;
        const char* start[4];
        const char* end[4];
        double new_year_dive_hours;  // dive 2, by its times
    } cases[] = {
        {2025,
         {"2025-12-31T12:00:00Z", "2025-12-31T21:36:00Z", "2026-01-02T00:00:00Z", "2025-07-20T00:00:00Z"},
         {"2025-12-31T18:00:00Z", "2026-01-01T02:24:00Z", "", "2025-07-20T00:15:07Z"},
         4.8},
        {2024,  // a leap year: day 366 is 31 December, day 365 the day before
         {"2024-12-30T12:00:00Z", "2024-12-30T21:36:00Z", "2025-01-02T00:00:00Z", "2025-07-20T00:00:00Z"},
         {"2024-12-30T18:00:00Z", "2025-01-01T02:24:00Z", "", "2025-07-20T00:15:07Z"},
         28.8},
        {std::nullopt, {"", "", "", "2025-07-20T00:00:00Z"}, {"", "", "", "2025-07-20T00:15:07Z"}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year ? std::to_string(*c.year) : "no year");
        const std::vector<DiveRow> rows = f.rows(0, c.year);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("dive " + std::to_string(i + 1));
            EXPECT_EQ(rows[i].start_time ? track::iso_utc(*rows[i].start_time) : "", c.start[i]);
            EXPECT_EQ(rows[i].end_time ? track::iso_utc(*rows[i].end_time) : "", c.end[i]);
            // The days stay the table's where the file gave no time.
            if (i < 3) {
                expect_value(rows[i].start_day, dives[i].t1, 1e-4, "start day");
                expect_value(rows[i].end_day,
                             track::time_present(dives[i].t2) ? std::optional<double>(dives[i].t2) : kNone, 1e-4,
                             "end day");
            }
        }
        // The dive over New Year has a duration by its times; its days
        // alone do not say how long it took (nor that its times are
        // impossible).
        EXPECT_EQ(rows[1].speed_over_ground_cm_s.has_value(), c.year.has_value());
        EXPECT_FALSE(track::times_impossible(rows[1]));
        if (c.year) {
            EXPECT_NEAR(*rows[1].speed_over_ground_cm_s,
                        *rows[1].distance_km * 1e5 / (c.new_year_dive_hours * 3600.0), 1e-3);
        }
    }
}

// Times that cannot be the dive's own (its end before its start, or more
// than two days after) give no speed over ground and are said in the
// note; up to two days they are a dive's.
TEST(DiveRows, ImpossibleTimesGiveNoSpeedAndAreSaid) {
    constexpr double t0 = 1752969600.0;  // 2025-07-20 00:00 UTC
    const std::vector<Dive> dives = {
        {201.0f, 10.1f, 43.1f, 201.1f, 10.2f, 43.2f, M, M},
        {201.2f, 10.1f, 43.1f, 201.1f, 10.2f, 43.2f, M, M},
        {201.0f, 10.1f, 43.1f, 203.0f, 10.2f, 43.2f, M, M},
        {201.0f, 10.1f, 43.1f, 203.01f, 10.2f, 43.2f, M, M},
        {201.0f, 10.1f, 43.1f, 201.1f, 10.2f, 43.2f, M, M, 0, t0 + 7200.0, t0},
        {201.0f, 10.1f, 43.1f, 201.1f, 10.2f, 43.2f, M, M, 0, t0, t0 + 2 * 86400.0},
        {201.0f, 10.1f, 43.1f, 201.1f, 10.2f, 43.2f, M, M, 0, t0, t0 + 2 * 86400.0 + 1.0},
        {201.0f, 10.1f, 43.1f, 201.1f, 10.2f, 43.2f, M, M, 0, t0, t0 + 366 * 86400.0},
    };
    const char* const want[] = {
        "",
        "times impossible: ends before it starts",
        "",
        "times impossible: lasts 2.0 days",
        "times impossible: ends before it starts",
        "",
        "times impossible: lasts 2.0 days",
        "times impossible: lasts 366.0 days",
    };
    const std::vector<DiveRow> rows = Fixture(dives).rows();
    ASSERT_EQ(rows.size(), std::size(want));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("dive " + std::to_string(i + 1));
        const bool impossible = *want[i] != '\0';
        EXPECT_EQ(track::flag_wording(rows[i]), want[i]);
        EXPECT_EQ(track::times_impossible(rows[i]), impossible);
        EXPECT_EQ(rows[i].speed_over_ground_cm_s.has_value(), !impossible);
        EXPECT_EQ(track::dive_seconds(rows[i]).has_value(), !impossible);
        EXPECT_TRUE(rows[i].distance_km.has_value());
    }
}

// The days of a file that gives full times are made from them, to 1e-5
// day, not taken from the table's floats; a time outside the years 1 to
// 9999 is no time (the table writes none), the file's own or one made from
// a day and the year.
TEST(DiveRows, DaysFromTheFilesTimesAndNoTimeOutsideTheCalendar) {
    constexpr double k0040 = 1752972000.0;  // 2025-07-20T00:40:00Z, day 201
    const float day0040 = track::day_of_year(k0040);
    const std::vector<Dive> dives = {
        {day0040, 10.1f, 43.1f, day0040, 10.2f, 43.2f, M, M, 0, k0040, k0040 + 907.4},
        {day0040, 10.2f, 43.2f, kNoDay, 10.3f, 43.3f, M, M, 0, k0040, 1e20},
        {1e30f, 10.3f, 43.3f, 201.5f, 10.4f, 43.4f, M, M},
    };
    const Fixture f(dives);
    const std::vector<DiveRow> rows = f.rows(0, 2025);
    // The float alone says 201.02777 (its shortest text): a second off.
    EXPECT_EQ(rows[0].start_day, 201.02778);
    EXPECT_NE(static_cast<double>(day0040), 201.02778);
    EXPECT_EQ(rows[0].end_day, 201.03828);  // 00:55:07.4
    EXPECT_EQ(rows[0].start_time, k0040);
    // The file's time beyond the year 9999: neither a time nor a day.
    EXPECT_EQ(rows[1].end_time, kNone);
    EXPECT_EQ(rows[1].end_day, kNone);
    EXPECT_EQ(rows[1].speed_over_ground_cm_s, kNone);
    // Day 1E30 of 2025 has no date; the table keeps its day.
    EXPECT_EQ(rows[2].start_time, kNone);
    EXPECT_EQ(rows[2].start_day, 1e30);
    EXPECT_EQ(track::iso_utc(*rows[2].end_time), "2025-07-20T12:00:00Z");
}

TEST(DiveRows, IsoUtcToTheSecond) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double seconds;
        const char* iso;
    } cases[] = {
        {0.0, "1970-01-01T00:00:00Z"},
        {0.49, "1970-01-01T00:00:00Z"},
        {0.5, "1970-01-01T00:00:01Z"},
        {59.6, "1970-01-01T00:01:00Z"},
        {-1.0, "1969-12-31T23:59:59Z"},
        {951825600.0, "2000-02-29T12:00:00Z"},
        {1772720527.0, "2026-03-05T14:22:07Z"},
        {-62135596800.0, "0001-01-01T00:00:00Z"},
        {253402300799.0, "9999-12-31T23:59:59Z"},
        {253402300800.0, ""},
        {nan, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(track::iso_utc(c.seconds), c.iso) << c.seconds;
        // The second the page writes is the one the table shows.
        EXPECT_EQ(track::utc_second(c.seconds).has_value(), *c.iso != '\0') << c.seconds;
    }
    EXPECT_EQ(track::utc_second(0.5), 1);
    EXPECT_EQ(track::utc_second(-0.5), 0);
    EXPECT_EQ(track::utc_second(1e30), std::nullopt);
}

// ---------------------------------------------------------------- currents

TEST(DiveRows, CurrentSpeedDirectionAndKind) {
    const struct {
        const char* what;
        float u, v;
        int flag;
        std::optional<double> speed, towards;
        CurrentKind kind;
    } cases[] = {
        {"north-east by north", 3.0f, 4.0f, 0, 5.0, 36.869898, CurrentKind::measured},
        {"due west", -5.0f, 0.0f, 0, 5.0, 270.0, CurrentKind::measured},
        {"due south", 0.0f, -2.0f, 0, 2.0, 180.0, CurrentKind::measured},
        {"north-north-west", -1.0f, 2.0f, 0, std::sqrt(5.0), 333.434949, CurrentKind::measured},
        {"still water: no direction", 0.0f, 0.0f, 0, 0.0, kNone, CurrentKind::measured},
        {"flagged: the values, but no kind", 1.0f, 1.0f, 9, std::sqrt(2.0), 45.0, CurrentKind::none},
        {"missing", M, M, 0, kNone, kNone, CurrentKind::none},
        {"one component missing", 1.0f, M, 0, kNone, kNone, CurrentKind::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DiveRow r = Fixture({{1.0f, 10.1f, 43.1f, 1.1f, 10.2f, 43.2f, c.u, c.v, c.flag}}).rows().front();
        expect_value(r.current_speed_cm_s, c.speed, 1e-6, "speed");
        expect_value(r.current_towards_deg, c.towards, 1e-6, "towards");
        expect_value(r.current_east_cm_s, c.speed ? std::optional<double>(c.u) : kNone, 0.0, "east");
        expect_value(r.current_north_cm_s, c.speed ? std::optional<double>(c.v) : kNone, 0.0, "north");
        EXPECT_EQ(r.flag, c.flag);
        EXPECT_EQ(r.current, c.kind);
    }
}

TEST(DiveRows, KindsFollowTheTableAfterFillingAndSmoothing) {
    // Dive 2's current is missing between two measured ones; the kinds
    // given are the run's, element d - 1 for dive d.
    Fixture f({
        {1.0f, 10.1f, 43.1f, 1.1f, 10.2f, 43.2f, 4.0f, 2.0f},
        {1.2f, 10.2f, 43.2f, 1.3f, 10.3f, 43.3f, M, M},
        {1.4f, 10.3f, 43.3f, 1.5f, 10.4f, 43.4f, 8.0f, 6.0f},
    });
    f.kinds[1] = CurrentKind::filled;
    f.t->u[1] = 6.0f;
    f.t->v[1] = 4.0f;
    f.kinds[2] = CurrentKind::smoothed;
    const std::vector<DiveRow> rows = f.rows();
    EXPECT_EQ(rows[0].current, CurrentKind::measured);
    EXPECT_EQ(rows[1].current, CurrentKind::filled);
    EXPECT_EQ(rows[2].current, CurrentKind::smoothed);
    expect_value(rows[1].current_east_cm_s, 6.0, 0.0, "filled east");
    EXPECT_TRUE(rows[1].arrow_drawn);
    // The names the table gives them.
    EXPECT_EQ(track::current_kind_name(CurrentKind::measured), "measured");
    EXPECT_EQ(track::current_kind_name(CurrentKind::filled), "filled");
    EXPECT_EQ(track::current_kind_name(CurrentKind::smoothed), "smoothed");
    EXPECT_EQ(track::current_kind_name(CurrentKind::none), "");
}

TEST(DiveRows, FlagWordingAfterTheRunsFilling) {
    // Dive 2 is bad (flag 3, its values kept), dive 4 is a number the
    // folder skipped (its entry reset), dive 5 has no current: the run
    // fills dives 4 and 5 from their neighbours; dive 7 has a bad flag
    // and no values (the trailing fill copies dive 6's, still unused).
    Fixture f({
        {1.0f, 10.1f, 43.1f, 1.1f, 10.2f, 43.2f, 4.0f, 2.0f},
        {1.2f, 10.2f, 43.2f, 1.3f, 10.3f, 43.3f, 2.0f, 1.0f, 3},
        {1.4f, 10.3f, 43.3f, 1.5f, 10.4f, 43.4f, 8.0f, 6.0f},
        {kNoDay, kNoLon, kNoLat, kNoDay, kNoLon, kNoLat, M, M, track::kFlagMissing},
        {1.8f, 10.5f, 43.5f, 1.9f, 10.6f, 43.6f, M, M},
        {2.0f, 10.6f, 43.6f, 2.1f, 10.7f, 43.7f, 1.0f, 1.0f},
        {2.2f, 10.7f, 43.7f, 2.3f, 10.8f, 43.8f, M, M, 7},
    });
    const std::array<int, track::MXPR> file_flag = f.t->flag;
    track::fill(f.t->u, f.t->v, f.t->flag, f.t->ndive);
    track::mark_filled(*f.t, f.kinds);
    // The flag column is the file's: the gap filling's own state is the
    // current's kind.
    std::vector<DiveRow> rows =
        track::dive_rows(*f.t, f.day, f.kinds, f.selection(0), kFrame, kLimits, std::nullopt, file_flag);
    const int flags[] = {0, 3, 0, track::kFlagMissing, 0, 0, 7};
    const CurrentKind kinds[] = {CurrentKind::measured, CurrentKind::none,   CurrentKind::measured,
                                 CurrentKind::filled,   CurrentKind::filled, CurrentKind::measured,
                                 CurrentKind::none};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].flag, flags[i]) << "dive " << i + 1;
        EXPECT_EQ(rows[i].current, kinds[i]) << "dive " << i + 1;
    }
    // Without the file's flags, the table's: filled dives read usable.
    EXPECT_EQ(f.rows()[3].flag, track::kFlagUsable);
    const char* const want[] = {
        "",
        "bad (flag 3), not used",
        "",
        "no record of this dive; filled: no value for this dive",
        "filled: no value for this dive",
        "",
        "bad (flag 7), not used",
    };
    ASSERT_EQ(rows.size(), std::size(want));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("dive " + std::to_string(i + 1));
        EXPECT_EQ(track::flag_wording(rows[i]), want[i]);
    }
    EXPECT_TRUE(track::current_bad(rows[1]));
    EXPECT_FALSE(track::current_bad(rows[3]));
    EXPECT_TRUE(track::dive_absent(rows[3]));
    EXPECT_FALSE(track::dive_absent(rows[4]));
    // A smoothed current says so, also where it was filled first.
    rows[4].current = CurrentKind::smoothed;
    EXPECT_EQ(track::flag_phrases(rows[4]), std::vector<std::string>{"smoothed"});
}

}  // namespace
