// Progress along a pilot's route, dive by dive: which target the glider
// steers for, how far and in which direction it lies from the dive's end,
// the speed made good towards it, the distance left along the route and
// when the glider will arrive at the pace of its last day of dives.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "track/map/us2in.h"
#include "track/model/targets.h"

namespace track {

struct DiveRow;

// When the glider arrives at its active target, at the speed it made good
// towards it over the dives that ended within the last 24 hours.
struct Arrival {
    enum class Kind {
        unknown,      // no dive of the day to measure the speed by
        at_time,      // value: seconds since 1970 UTC
        in_days,      // value: days from the dive's end (the dives' times are days of the year only)
        not_closing,  // the glider made no ground towards the target
    };
    Kind kind = Kind::unknown;
    double value = 0.0;
};

struct TargetProgress {
    std::size_t target = 0;   // the target steered for after the dive (Route::targets)
    bool arrived = false;     // the dive ended within the radius of the target it steered for
    std::optional<double> distance_km;   // geodesic, from the dive's end fix to the target
    std::optional<double> bearing_deg;   // true, 0..360, from the end fix
    // Towards the target the dive steered for: the distance it closed over
    // the dive's duration; negative when it lost ground.
    std::optional<double> made_good_cm_s;
    // From the end fix to the target and on along the route to its end.
    std::optional<double> route_left_km;
    Arrival arrival;
};

// The progress of each row's dive, rows in the order of their dives and
// the first steering for route.first: after a dive that ends within its
// target's radius, the next dives steer for that target's goto. A dive
// without an end fix keeps the target and has no numbers.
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
// "in 3.2 days", "not closing", or "" when unknown.
std::string arrival_text(const Arrival& a);

// The same to the minute for a reader: "2025-07-30 04:00 UTC", "in 3.2
// days", "not closing", "".
std::string arrival_short(const Arrival& a);

}  // namespace track
