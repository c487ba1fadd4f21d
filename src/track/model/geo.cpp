/*
 * Folds longitudes into one turn of the circle, bounds quotients before they become indexes, and
 * matches a grid's columns to a map by whole turns.
 */
#include "track/model/geo.h"

#include <algorithm>
#include <cmath>

namespace track {

int trunc_index(float q) {
    constexpr float kBig = 1.0e7f;
    if (!(q > -kBig)) return -static_cast<int>(kBig);  // NaN too
    if (q > kBig) return static_cast<int>(kBig);
    return static_cast<int>(q);
}

// Whole turns go first, so one shift is enough: 190 becomes -170, while 540 leaves 180 and stays
// there.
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

// With step 1 and tolerance 0.1, 361 columns miss 360 by a whole step, so n - 1 is tried and gives
// 360.
std::size_t turn_columns(std::size_t n, double step, double tolerance) {
    for (std::size_t p : {n, n - 1})
        if (p > 0 && std::fabs(static_cast<double>(p) * step - 360.0) <= tolerance * step) return p;
    return 0;
}

namespace {

// Negative when the ranges are apart, its size being the gap: columns -180..-170 against a map
// 175..185 give -345, and 5 one turn east.
double overlap(double a0, double a1, float lo, float hi) {
    return std::min(a1, static_cast<double>(hi)) - std::max(a0, static_cast<double>(lo));
}

}  // namespace

int best_turn(double a0, double a1, float lo, float hi) {
    int best = 0;
    double most = overlap(a0, a1, lo, hi);
    for (int k : {-1, 1}) {
        const double o = overlap(a0 + 360.0 * k, a1 + 360.0 * k, lo, hi);
        if (o > most) {
            most = o;
            best = k;
        }
    }
    return best;
}

}  // namespace track
