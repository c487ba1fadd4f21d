// Closes gaps in the per-dive velocities by linear interpolation between
// the neighbouring dives whose velocity is usable.
#pragma once

#include <span>

namespace track {

// Works in place on dives 1..n (elements 0..n-1); n beyond the arrays is
// cut to their length, n <= 0 changes nothing.
void fill(std::span<float> u, std::span<float> v, std::span<int> flag, int n);

}  // namespace track
