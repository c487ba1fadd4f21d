// Times of the glider netCDF files (seconds since 1970-01-01 UTC) as the
// per-dive table keeps them: decimal day of the year, 1.0 being 1 January
// 00:00 UTC of the time's own year, so that the whole part changes at UTC
// midnight.
#pragma once

#include <optional>

#include "track/model/dives.h"

namespace track {

// The decimal day of the year of a time in seconds since 1970-01-01 UTC;
// none for a time that is not finite or lies outside the years 1 to 9999.
std::optional<double> decimal_day_of_year(double unix_seconds);

// decimal_day_of_year rounded once to a float, as the table holds it;
// kMissingTime where there is none.
float day_of_year(double unix_seconds);

}  // namespace track
