/*
 * Decides from the order of a mission's raw longitudes whether its map continues past 180, then
 * moves the table onto that axis. The decision must precede put_on_axis: normalising turns 179 and
 * 181 into 179 and -179, a jump the file never made.
 */
#include "track/model/lon_axis.h"

#include <cmath>

#include "track/model/geo.h"

namespace track {

bool jumps_across_180(float a, float b) {
    // A zero has no sign here, so a pair holding one is no jump; 179.9 and -179.9 lie 359.8 apart
    // and are.
    if (!((a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f))) return false;
    // Opposite signs as written; brought into -180..180 they may meet
    // (190 and -170 are one place) or lie either side of 0 (10 and -10).
    return std::fabs(normalize_lon(a) - normalize_lon(b)) > 180.0f;
}

std::vector<float> fix_longitudes(const DiveTable& dives) {
    std::vector<float> lons;
    const auto n = static_cast<std::size_t>(stored_dives(dives));
    lons.reserve(2 * n);
    for (std::size_t k = 0; k < n; ++k)
        for (float lon : {dives.lon1[k], dives.lon2[k]})
            if (lon_present(lon)) lons.push_back(lon);
    return lons;
}

LonAxis lon_axis(std::span<const std::vector<float>> missions) {
    for (const std::vector<float>& lons : missions)
        for (std::size_t k = 1; k < lons.size(); ++k)
            if (jumps_across_180(lons[k - 1], lons[k])) return LonAxis{true};
    return LonAxis{};
}

LonAxis lon_axis(const DiveTable& dives) {
    const std::vector<float> one[] = {fix_longitudes(dives)};
    return lon_axis(one);
}

float on_axis(float lon, LonAxis axis) { return axis.continued && lon < 0.0f ? lon + 360.0f : lon; }

void put_on_axis(DiveTable& dives, LonAxis axis) {
    // Needed first, since on_axis only lifts negative values: 370 would stay 370 instead of
    // becoming 10.
    normalize_longitudes(dives);
    if (!axis.continued) return;
    const auto n = static_cast<std::size_t>(stored_dives(dives));
    for (std::size_t k = 0; k < n; ++k) {
        if (lon_present(dives.lon1[k])) dives.lon1[k] = on_axis(dives.lon1[k], axis);
        if (lon_present(dives.lon2[k])) dives.lon2[k] = on_axis(dives.lon2[k], axis);
    }
}

}  // namespace track
