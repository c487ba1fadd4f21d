#include "track/model/gapfill.h"

#include <algorithm>
#include <cstddef>

#include "track/model/dives.h"

namespace track {

namespace {

constexpr float kNoAnchor = -999.0f;
constexpr float kAnchorThreshold = -900.0f;

// Clamps n to what all three arrays hold.
std::size_t count(std::span<float> u, std::span<float> v, std::span<int> flag, int n) {
    if (n <= 0) return 0;
    return std::min({static_cast<std::size_t>(n), u.size(), v.size(), flag.size()});
}

}  // namespace

void fill(std::span<float> u, std::span<float> v, std::span<int> flag, int n) {
    const std::size_t nd = count(u, v, flag, n);
    bool in_gap = false;
    std::size_t k0 = 0;
    float us = kNoAnchor, vs = kNoAnchor;

    for (std::size_t i = 0; i < nd; ++i) {
        const bool missing = vel_missing(u[i]) || vel_missing(v[i]);
        if (missing && !in_gap) {
            k0 = i;
            in_gap = true;
            if (i > 0 && flag[i - 1] == 0) {
                us = u[i - 1];
                vs = v[i - 1];
            } else {
                us = vs = kNoAnchor;
            }
        } else if (!missing && in_gap) {
            in_gap = false;
            float ue = kNoAnchor, ve = kNoAnchor;
            if (flag[i] == 0) {
                ue = u[i];
                ve = v[i];
            }
            if (!(us > kAnchorThreshold) && !(ue > kAnchorThreshold)) continue;
            // One usable anchor fills the gap with its own velocity.
            if (us < kAnchorThreshold) {
                us = ue;
                vs = ve;
            } else if (ue < kAnchorThreshold) {
                ue = us;
                ve = vs;
            }
            const auto intervals = static_cast<float>(i + 1 - k0);
            const float du = (ue - us) / intervals;
            const float dv = (ve - vs) / intervals;
            // Only the gap's first and last dives are written: a longer gap
            // keeps its inner dives missing.
            u[k0] = us + du;
            v[k0] = vs + dv;
            flag[k0] = 0;
            u[i - 1] = ue - du;
            v[i - 1] = ve - dv;
            flag[i - 1] = 0;
        }
    }

    // A trailing gap after a usable dive: its first dive takes that velocity,
    // its flag stays as it was.
    if (in_gap && k0 >= 1 && flag[k0 - 1] == 0) {
        u[k0] = u[k0 - 1];
        v[k0] = v[k0 - 1];
    }
}

}  // namespace track
