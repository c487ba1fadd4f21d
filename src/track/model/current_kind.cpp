/*
 * Labels each stored dive's current by the stage that supplied it: measured_currents runs before
 * gap filling, mark_filled after it and mark_smoothed last, all sharing one test of usability.
 */
#include "track/model/current_kind.h"

#include <cstddef>

namespace track {

namespace {

bool usable(const DiveTable& t, std::size_t i) { return usable_velocity(t.flag[i], t.u[i], t.v[i]); }

}  // namespace

CurrentKinds measured_currents(const DiveTable& t) {
    CurrentKinds kinds;
    kinds.fill(CurrentKind::none);
    const auto n = static_cast<std::size_t>(stored_dives(t));
    for (std::size_t i = 0; i < n; ++i)
        if (usable(t, i)) kinds[i] = CurrentKind::measured;
    return kinds;
}

// Needs the kinds taken before the filling: a dive still none there but usable now can only have
// gained its current since.
void mark_filled(const DiveTable& t, CurrentKinds& kinds) {
    const auto n = static_cast<std::size_t>(stored_dives(t));
    for (std::size_t i = 0; i < n; ++i)
        if (usable(t, i) && kinds[i] == CurrentKind::none) kinds[i] = CurrentKind::filled;
}

void mark_smoothed(const DiveTable& t, CurrentKinds& kinds) {
    const auto n = static_cast<std::size_t>(stored_dives(t));
    for (std::size_t i = 0; i < n; ++i)
        if (usable(t, i)) kinds[i] = CurrentKind::smoothed;
}

}  // namespace track
