// The per-dive table that the science-file reader fills and everything
// else draws from, and the rules for missing data.
#pragma once

#include <array>

namespace track {

inline constexpr int MXPR = 3000;

// Parallel arrays; dive d (1-based, as in the file) is element d - 1.
struct DiveTable {
    int ndive = 0;     // dives the file declares
    int head_int = 0;  // first number of the file's first line (unused)
    std::array<int, MXPR> hdr_int;
    std::array<float, MXPR> t1, lon1, lat1, t2, lon2, lat2, line2_val, u, v;
    std::array<int, MXPR> flag;
};

// Missing-data markers: longitude -999.0, latitude -99.9, velocity -99.9.
inline bool lon_present(float lon) { return lon > -990.0f; }
inline bool lat_present(float lat) { return lat > -99.0f; }
inline bool pos_present(float lon, float lat) { return lon_present(lon) && lat_present(lat); }
inline bool vel_missing(float c) { return c < -99.0f; }

// A usable velocity: flag 0 and neither component missing. Flag alone is not
// enough: a dive inside a gap that filling leaves open keeps flag 0 with
// -99.9 components, and would otherwise be averaged and drawn as ~100 cm/s.
inline bool usable_velocity(int flag, float u, float v) {
    return flag == 0 && !vel_missing(u) && !vel_missing(v);
}

}  // namespace track
