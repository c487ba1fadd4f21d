// The per-dive table that the readers fill and everything else draws from:
// its capacity, the marks of missing data, the flag values and the rules
// that tell a present value from a missing one. Every reader and test uses
// these names; none writes the marks as literals.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace track {

// The table's capacity in dives (dive numbers 1..MXPR).
inline constexpr int MXPR = 3000;

// Marks of missing data, as the readers reset the table.
inline constexpr int kMissingHeader = -999;      // hdr_int
inline constexpr float kMissingTime = -9.99f;    // t1, t2
inline constexpr float kMissingLon = -999.0f;    // lon1, lon2
inline constexpr float kMissingLat = -99.9f;     // lat1, lat2
inline constexpr float kMissingValue = -99.9f;   // u, v, line2_val
inline constexpr double kMissingSeconds = std::numeric_limits<double>::quiet_NaN();  // start_time, end_time

// Flag values: 0 marks a usable velocity; a reset entry holds 9.
inline constexpr int kFlagUsable = 0;
inline constexpr int kFlagMissing = 9;

// Parallel arrays; dive d (1-based, as in the file) is element d - 1.
struct DiveTable {
    int ndive = 0;     // dives the file declares
    int head_int = 0;  // first number of the file's first line (unused)
    std::array<int, MXPR> hdr_int;
    std::array<float, MXPR> t1, lon1, lat1, t2, lon2, lat2, line2_val, u, v;
    std::array<int, MXPR> flag;
    // The start and end times in seconds since 1970-01-01 UTC, where the
    // file gives full times (the glider netCDF files); NaN where it does
    // not (a science file gives only t1 and t2, days of the year).
    std::array<double, MXPR> start_time, end_time;
};

// Sets every entry of the table to its missing mark; ndive and head_int are
// left alone.
void reset_dives(DiveTable& t);
// Sets entry e (dive e + 1) to its missing marks.
void reset_dive(DiveTable& t, std::size_t e);

// A current component in m/s, as a glider file gives it, in the table's
// cm/s; the missing mark for no number, and for anything faster than
// 100 m/s: no ocean current but a damaged value.
float current_cm_s(double ms);

// The entries the table holds for its dive count: ndive kept within
// 0..MXPR (a file may declare more or less than it can have).
inline int stored_dives(const DiveTable& t) { return std::clamp(t.ndive, 0, MXPR); }

// Presence tests: a mark lies well below its threshold, every real value
// above it.
inline bool time_present(float t) { return t > -9.0f; }
inline bool lon_present(float lon) { return lon > -990.0f; }
inline bool lat_present(float lat) { return lat > -99.0f; }
inline bool pos_present(float lon, float lat) { return lon_present(lon) && lat_present(lat); }
inline bool vel_missing(float c) { return c < -99.0f; }

// A usable velocity: flag 0 and neither component missing. Flag alone is not
// enough: a dive inside a gap that filling leaves open keeps flag 0 with
// -99.9 components, and would otherwise be averaged and drawn as ~100 cm/s.
inline bool usable_velocity(int flag, float u, float v) {
    return flag == kFlagUsable && !vel_missing(u) && !vel_missing(v);
}

}  // namespace track
