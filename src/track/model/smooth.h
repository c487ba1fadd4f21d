// Velocity smoothing: a three-point running mean of the usable velocities
// along the dive sequence, one pass per call.
#pragma once

#include <span>

namespace track {

// One pass over dives 1..n (elements 0..n-1; n is cut to the arrays). Each
// usable velocity becomes the mean of itself and its usable neighbours, all
// taken from the values before the pass. Unusable dives keep their values
// and join no mean.
void smooth(std::span<float> u, std::span<float> v, std::span<const int> flag, int n);

}  // namespace track
