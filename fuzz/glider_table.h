// What the glider fuzz targets share: reading bytes as one glider file
// from memory, the path a file on disk takes, and the promises the table
// keeps whatever the bytes.
#pragma once

#include <cmath>
#include <cstdint>

#include "fuzz_input.h"
#include "miscli/error.h"
#include "track/io/glider/glider_mission.h"

namespace fuzz {

inline bool missing_or(float x, float mark, float lo, float hi) {
    return x == mark || (x >= lo && x <= hi);
}

inline void read_glider(const std::uint8_t* data, std::size_t size) {
    static track::DiveTable table;
    try {
        // The name makes a file of neither kind a Seaglider dive 1, so that
        // the Seaglider path sees every input the profile path does not.
        track::glider::read_memory("p6640001.nc", {data, size}, table);
        require(table.ndive >= 0 && table.ndive <= track::MXPR, "dives within the table");
        for (int i = 0; i < table.ndive; ++i) {
            const auto k = static_cast<std::size_t>(i);
            require(table.flag[k] == track::kFlagUsable || table.flag[k] == track::kFlagMissing, "flag 0 or 9");
            require(missing_or(table.t1[k], track::kMissingTime, 1.0f, 367.0f) &&
                        missing_or(table.t2[k], track::kMissingTime, 1.0f, 367.0f),
                    "a day of the year or the missing time");
            require(missing_or(table.lon1[k], track::kMissingLon, -360.0f, 360.0f) &&
                        missing_or(table.lon2[k], track::kMissingLon, -360.0f, 360.0f),
                    "a longitude or the missing one");
            require(missing_or(table.lat1[k], track::kMissingLat, -90.0f, 90.0f) &&
                        missing_or(table.lat2[k], track::kMissingLat, -90.0f, 90.0f),
                    "a latitude or the missing one");
            require(std::isfinite(table.u[k]) && std::isfinite(table.v[k]), "finite currents");
        }
    } catch (const miscli::Error&) {
    }
}

inline bool hdf5_bytes(const std::uint8_t* data, std::size_t size) {
    return size >= 4 && data[0] == 0x89 && data[1] == 'H' && data[2] == 'D' && data[3] == 'F';
}

}  // namespace fuzz
