/*
 * Grows a box around the present positions of a dive range, adds the margin, then enforces the
 * minimum span.
 */
#include "track/model/map_limits.h"

#include <algorithm>

namespace track {

namespace {

void widen_to_minimum(float& lo, float& hi) {
    if (hi - lo >= kMinMapExtent) return;
    const float mid = (lo + hi) / 2.0f;
    lo = mid - kMinMapExtent / 2.0f;
    hi = mid + kMinMapExtent / 2.0f;
}

}  // namespace

std::optional<MapLimits> data_limits(const DiveTable& dives, int first, int last, LonAxis axis) {
    // West starts at the axis's east end: a continued axis holds longitudes
    // up to 360.
    MapLimits m{axis.continued ? 360.0f : 180.0f, -180.0f, 90.0f, -90.0f, axis};
    // Kept apart because one dive may supply a longitude and another the latitude; while either is
    // false, its limits are still the inverted starting values.
    bool any_lon = false, any_lat = false;
    for (int d = std::max(first, 1); d <= std::min(last, MXPR); ++d) {
        const std::size_t k = static_cast<std::size_t>(d - 1);
        for (float lon : {dives.lon1[k], dives.lon2[k]}) {
            if (!lon_present(lon)) continue;
            any_lon = true;
            m.lonmin = std::min(m.lonmin, lon);
            m.lonmax = std::max(m.lonmax, lon);
        }
        for (float lat : {dives.lat1[k], dives.lat2[k]}) {
            if (!lat_present(lat)) continue;
            any_lat = true;
            m.latmin = std::min(m.latmin, lat);
            m.latmax = std::max(m.latmax, lat);
        }
    }
    if (!any_lon || !any_lat) return std::nullopt;

    // Both spans are taken before an edge moves, so the two margins match: 10..12 becomes
    // 9.8..12.2.
    const float lon_span = m.lonmax - m.lonmin;
    const float lat_span = m.latmax - m.latmin;
    m.lonmin -= 0.1f * lon_span;
    m.lonmax += 0.1f * lon_span;
    m.latmin -= 0.1f * lat_span;
    m.latmax += 0.1f * lat_span;
    // Done after the margin, as a single point has span 0 and gets none: 10 becomes 9.995..10.005.
    widen_to_minimum(m.lonmin, m.lonmax);
    widen_to_minimum(m.latmin, m.latmax);
    return m;
}

}  // namespace track
