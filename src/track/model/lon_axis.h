// The map's longitude axis. A map runs on longitudes in -180..180, but a
// mission whose file jumps across the 180 degree meridian (a fix at 179.9,
// the next at -179.9) would then be drawn across the whole globe: its map
// runs on east past 180 instead (179 to 181), every longitude west of 0
// drawn a turn further east, so that the mission is drawn as one piece.
// Files that already write longitudes past 180 (180.2, 181.0) make no such
// jump and keep the map they have always had.
//
// The axis is decided over a set of missions (one map may show several),
// each given by its fixes' longitudes in the order its file gives them.
#pragma once

#include <span>
#include <vector>

#include "track/model/dives.h"

namespace track {

struct LonAxis {
    bool continued = false;  // runs east past 180
    friend bool operator==(LonAxis, LonAxis) = default;
};

// Whether two neighbouring longitudes, as a file gives them (any turn of
// the circle), jump across 180: they have opposite signs, and the shortest
// way between them, both brought into -180..180, crosses 180 rather than 0.
bool jumps_across_180(float a, float b);

// The present longitudes of a mission's fixes in the file's order: each
// dive's start, then its end.
std::vector<float> fix_longitudes(const DiveTable& dives);

// The axis of one map of several missions, each given by its fixes'
// longitudes in its file's order: continued when two neighbours of any
// one mission jump across 180 (neighbours of two missions never count).
LonAxis lon_axis(std::span<const std::vector<float>> missions);

// The same for one mission's table as its reader filled it (before
// normalize_longitudes).
LonAxis lon_axis(const DiveTable& dives);

// A longitude of -180..180 on the axis: one west of 0 lies a turn further
// east on a continued axis.
float on_axis(float lon, LonAxis axis);

// The table's present longitudes brought into -180..180
// (normalize_longitudes), then put on the axis.
void put_on_axis(DiveTable& dives, LonAxis axis);

}  // namespace track
