#include "track/model/geo.h"

#include <cmath>

namespace track {

int trunc_index(float q) {
    constexpr float kBig = 1.0e7f;
    if (!(q > -kBig)) return -static_cast<int>(kBig);  // NaN too
    if (q > kBig) return static_cast<int>(kBig);
    return static_cast<int>(q);
}

float normalize_lon(float lon) {
    float r = lon - 360.0f * std::trunc(lon / 360.0f);
    if (r < -180.0f) r += 360.0f;
    if (r > 180.0f) r -= 360.0f;
    return r;
}

double wrapped_lon(double lon) {
    const double r = std::remainder(lon, 360.0);
    return r < -180.0 ? r + 360.0 : r;
}

void normalize_longitudes(DiveTable& dives) {
    const int n = stored_dives(dives);
    for (int k = 0; k < n; ++k) {
        if (lon_present(dives.lon1[k])) dives.lon1[k] = normalize_lon(dives.lon1[k]);
        if (lon_present(dives.lon2[k])) dives.lon2[k] = normalize_lon(dives.lon2[k]);
    }
}

}  // namespace track
