// Progress along a pilot's route, dive by dive: which target the glider
// steers for, how far and in which direction it lies from the dive's end,
// the speed made good towards it, the distance left along the route,
// whether it arrived, is closing or losing ground, and when it will reach
// the target's radius at the pace of its last day of dives.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "track/map/us2in.h"
#include "track/model/targets.h"

namespace track {

struct DiveRow;

// The pace window: the dives that ended within this long up to the
// dive's end (none after it) set the pace of the arrival.
inline constexpr double kPaceWindowSeconds = 86400.0;
// The last dives that, each losing ground, say the glider is losing it.
inline constexpr int kLosingDives = 3;

// When the glider reaches the edge of its active target's radius, at the
// speed it made good towards the target over the pace window; never
// before the dive's own end.
struct Arrival {
    enum class Kind {
        none,     // no arrival: nothing to measure the pace by, or no ground made
        at_time,  // value: seconds since 1970 UTC
        in_days,  // value: days from the dive's end (the dives' times are days of the year only)
    };
    Kind kind = Kind::none;
    double value = 0.0;
};

// What a dive says of the glider's way to its target.
enum class Headway {
    unknown,        // no dive of the pace window can be measured
    arrived,        // the dive ended within the radius (inclusive) of the target it steered for
    closing,        // it made ground, and so did the pace window: an arrival
    not_closing,    // it made none, or the pace window's is nil; an arrival only at a positive pace
    losing_ground,  // the last kLosingDives dives each lost ground, or the pace window's pace is
                    // negative: no arrival
};

// A speed made good towards the target over `dives` dives, cm/s: the
// ground they closed over the time they took (the pace of an arrival),
// or, for the last dives that each lost ground, the mean of their own
// speeds made good (as the table shows them).
struct Pace {
    double cm_s = 0.0;
    int dives = 0;
};

struct TargetProgress {
    std::size_t target = 0;   // the target steered for after the dive (Route::targets)
    std::size_t steered = 0;  // the target the dive steered for
    bool arrived = false;     // the dive ended within the radius of the target it steered for
    std::optional<double> distance_km;   // geodesic, from the dive's end fix to the target
    std::optional<double> bearing_deg;   // true, 0..360, from the end fix
    // Towards the target the dive steered for: the distance it closed over
    // the dive's duration; negative when it lost ground.
    std::optional<double> made_good_cm_s;
    // From the end fix to the target and on along the route to its end.
    std::optional<double> route_left_km;
    Headway headway = Headway::unknown;
    // What the headway and the arrival rest on: the last kLosingDives
    // dives where they lost ground, else the pace window's dives.
    std::optional<Pace> pace;
    Arrival arrival;
};

// The progress of each row's dive, rows in the order of their dives and
// the first steering for route.first: after a dive that ends within its
// target's radius, the next dives steer for that target's goto. A dive
// without an end fix keeps the target and has no numbers. A dive whose
// times are impossible (times_impossible) makes no pace and no speed
// made good.
std::vector<TargetProgress> target_progress(const Route& route, std::span<const DiveRow> rows);

// The target the glider steers for after the last of rows that has
// progress (route.first when none has).
std::size_t active_target(const Route& route, std::span<const DiveRow> rows);

// The circle of a target's radius on WGS 84: `points` geodesic ends of the
// radius from north clockwise, and the first again to close it;
// longitudes -180..180.
std::vector<GeoPoint> target_ring(const Target& t, int points);

// A time to the nearest minute: "2025-07-30 04:00 UTC"; "" outside the
// years the table writes.
std::string minute_utc(double unix_seconds);

// The arrival as the table writes it: an ISO UTC time ("2025-07-30T04:00:00Z"),
// "in 3.2 days", or "" when there is none.
std::string arrival_text(const Arrival& a);

// The same to the minute for a reader: "2025-07-30 04:00 UTC", "in 3.2
// days", "".
std::string arrival_short(const Arrival& a);

// The headway as the table writes it: "arrived", "closing", "not
// closing", "losing ground", or "" when unknown.
std::string_view headway_word(Headway h);

// "\u22126.6 cm/s over the last 3 dives" ("over the last dive" for one),
// its minus sign the typeset one (U+2212).
std::string pace_text(const Pace& p);

// The dive's way to its active target for a reader, as a page's header
// words it: "SEAMOUNT, 6.0 km, losing ground (\u22126.6 cm/s over the last 3
// dives)", "SLOPE, 19.7 km, closing (22.1 cm/s over the last 5 dives),
// arriving 2025-07-21 12:42 UTC", "CANYON, 11.2 km, arrived at SLOPE";
// "" for a row without progress. A picture's title, which has room for
// fewer letters, leaves out the pace (with_pace false).
std::string next_target_text(const DiveRow& r, bool with_pace = true);

// One line on how the arrival is computed, for a reader of the figures.
std::string arrival_rule();

}  // namespace track
