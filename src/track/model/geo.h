// Geographic and index helpers shared by the readers and the map: the
// longitude brought into -180..180 and a safe whole part of a quotient.
#pragma once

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

}  // namespace track
