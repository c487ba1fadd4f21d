// Geographic and index helpers shared by the readers and the map: the
// longitude brought into -180..180, a safe whole part of a quotient, and
// the turns of a grid's columns round the globe.
#pragma once

#include <cstddef>

#include "track/model/dives.h"

namespace track {

// The integer part of q, toward zero, kept within +-1e7 first (far beyond
// any grid index) so that a wild quotient cannot overflow the conversion.
int trunc_index(float q);

// Brings a longitude into -180..180 (both ends kept as they are).
float normalize_lon(float lon);

// The same for a longitude the program computes in double precision (the
// ends of a current's line, an arrowhead's barbs): -180..180.
double wrapped_lon(double lon);

// Normalises lon1 and lon2 of the table's dives where present.
void normalize_longitudes(DiveTable& dives);

// The columns in one turn round the globe of an axis of n columns spaced
// step degrees apart: n (each a spacing wide), or n - 1 when the last
// column repeats the first, within tolerance spacings of 360 degrees; 0
// when the columns do not go round.
std::size_t turn_columns(std::size_t n, double step, double tolerance);

// The whole turns (-1, 0 or +1) that move columns lying from a0 to a1
// degrees over more of a map from lo to hi: 0 unless another is strictly
// better (a map the columns miss takes the turn that brings them nearest).
int best_turn(double a0, double a1, float lo, float hi);

}  // namespace track
