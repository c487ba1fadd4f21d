// The map's geographic limits and how they are taken from the dives of a
// range.
#pragma once

#include <optional>

#include "track/model/dives.h"
#include "track/model/lon_axis.h"

namespace track {

// Degrees at the map frame's edges: west, east, south, north.
struct MapLimits {
    float lonmin = 0.0f, lonmax = 0.0f, latmin = 0.0f, latmax = 0.0f;
    // The axis the longitudes lie on: continued past 180 for a mission
    // across 180 (lon_axis.h), whose grid window is read across the seam.
    LonAxis axis{};
};

// Smallest span of the map limits in each direction, degrees. A range whose
// positions all lie on one meridian or one parallel (or at one point) is
// widened about its centre to this span, so the page conversion never
// divides by zero.
inline constexpr float kMinMapExtent = 0.01f;

// The limits of dives first..last with a margin of a tenth of the span on
// each side, each span at least kMinMapExtent. Every present longitude and
// every present latitude counts on its own. nullopt when the range holds no
// present longitude or no present latitude (the caller refuses the range).
// first and last are clamped to 1..MXPR. The table's longitudes lie on
// axis (put_on_axis), which the limits carry.
std::optional<MapLimits> data_limits(const DiveTable& dives, int first, int last, LonAxis axis = {});

}  // namespace track
