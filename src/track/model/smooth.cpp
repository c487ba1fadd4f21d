#include "track/model/smooth.h"

#include <algorithm>
#include <cstddef>

#include "track/model/dives.h"

namespace track {

void smooth(std::span<float> u, std::span<float> v, std::span<const int> flag, int n) {
    if (n <= 0) return;
    const std::size_t nd = std::min({static_cast<std::size_t>(n), u.size(), v.size(), flag.size()});
    const auto usable = [&](std::size_t i) { return usable_velocity(flag[i], u[i], v[i]); };

    // The previous dive's values from before the pass, since its slot has
    // already been overwritten; the next dive's slot is still untouched.
    float prev_u = 0.0f, prev_v = 0.0f;
    bool prev_usable = false;
    for (std::size_t i = 0; i < nd; ++i) {
        const float own_u = u[i], own_v = v[i];
        const bool own_usable = usable(i);
        if (own_usable) {
            float su = own_u, sv = own_v, count = 1.0f;
            if (i + 1 < nd && usable(i + 1)) {
                su += u[i + 1];
                sv += v[i + 1];
                count += 1.0f;
            }
            if (prev_usable) {
                su += prev_u;
                sv += prev_v;
                count += 1.0f;
            }
            u[i] = su / count;
            v[i] = sv / count;
        }
        prev_u = own_u;
        prev_v = own_v;
        prev_usable = own_usable;
    }
}

}  // namespace track
