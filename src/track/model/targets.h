// The pilot's waypoints: each target's name, position and arrival radius,
// and the target the glider steers for once it arrives (its goto), as read
// from a targets file; and which target the first dive steers for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace track {

// The largest arrival radius a target may have, metres: the Earth's mean
// radius. A circle wider than that is no place to steer for.
inline constexpr double kMaxTargetRadius = 6371000.0;

struct Target {
    std::string name;       // as the file gives it (a list's waypoints are numbered: "1", "2", ...)
    double lat = 0.0;       // degrees, -90..90
    double lon = 0.0;       // degrees, -180..180
    double radius_m = 0.0;  // a dive that ends this close has arrived, at most kMaxTargetRadius
    std::size_t next = 0;   // the target steered for after arriving (itself: the route ends here)
    std::size_t line = 0;   // the file's line that gives it (0: not read from a file)
    // The lat and lon values read as decimal degrees rather than as degrees
    // and minutes (DDMM.MMM), in files that take degrees and minutes: each
    // where the value lies within decimal degrees' range; none otherwise.
    std::optional<double> lat_as_degrees = std::nullopt, lon_as_degrees = std::nullopt;
};

struct Route {
    std::vector<Target> targets;  // in the file's order; never empty once read
    std::size_t first = 0;        // the target the first dive steers for

    // The place of the target named name, or none.
    std::optional<std::size_t> find(std::string_view name) const;
};

// The targets from `from` along the goto chain, `from` first, each once:
// the chain ends at a target that goes to itself or to one already in it
// (a route that loops is followed once round).
std::vector<std::size_t> route_from(const Route& route, std::size_t from);

}  // namespace track
