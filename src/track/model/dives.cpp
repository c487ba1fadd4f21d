/*
 * Puts the missing marks into the dive table, whole or one entry at a time, and converts current
 * components to cm/s, giving the same mark for unusable input.
 */
#include "track/model/dives.h"

#include <cmath>

namespace track {

void reset_dives(DiveTable& t) {
    t.hdr_int.fill(kMissingHeader);
    t.t1.fill(kMissingTime);
    t.lon1.fill(kMissingLon);
    t.lat1.fill(kMissingLat);
    t.t2.fill(kMissingTime);
    t.lon2.fill(kMissingLon);
    t.lat2.fill(kMissingLat);
    t.line2_val.fill(kMissingValue);
    t.u.fill(kMissingValue);
    t.v.fill(kMissingValue);
    t.flag.fill(kFlagMissing);
    t.start_time.fill(kMissingSeconds);
    t.end_time.fill(kMissingSeconds);
}

float current_cm_s(double ms) {
    // The bound applies before scaling: 100.0 passes and becomes 10000 cm/s, while 100.5, NaN and
    // infinity give -99.9.
    if (!std::isfinite(ms) || std::fabs(ms) > 100.0) return kMissingValue;
    return static_cast<float>(ms * 100.0);
}

// e is not range-checked here: it must be below MXPR.
void reset_dive(DiveTable& t, std::size_t e) {
    t.hdr_int[e] = kMissingHeader;
    t.t1[e] = kMissingTime;
    t.lon1[e] = kMissingLon;
    t.lat1[e] = kMissingLat;
    t.t2[e] = kMissingTime;
    t.lon2[e] = kMissingLon;
    t.lat2[e] = kMissingLat;
    t.line2_val[e] = kMissingValue;
    t.u[e] = kMissingValue;
    t.v[e] = kMissingValue;
    t.flag[e] = kFlagMissing;
    t.start_time[e] = kMissingSeconds;
    t.end_time[e] = kMissingSeconds;
}

}  // namespace track
