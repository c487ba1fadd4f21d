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
    if (!std::isfinite(ms) || std::fabs(ms) > 100.0) return kMissingValue;
    return static_cast<float>(ms * 100.0);
}

}  // namespace track
