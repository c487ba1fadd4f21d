// Colour components as paper gets them: the hard copy writes each with two
// decimals, and the picture files draw with those same values, so that
// every page shows one colour the same.
#pragma once

#include <cmath>

namespace qpl {

// A component (0..1) in whole hundredths, 0 to 100: held within 0..1 (a
// non-number is 0), and a value exactly halfway between two hundredths
// goes up.
inline int hundredths(float c) {
    double h = static_cast<double>(c) * 100.0;  // exact: a float times 100 fits a double
    if (!(h > 0.0)) h = 0.0;
    if (h > 100.0) h = 100.0;
    return static_cast<int>(std::floor(h + 0.5));
}

// A component (0..1) as paper gets it: its hundredths.
inline double as_written(float c) { return hundredths(c) / 100.0; }

}  // namespace qpl
