// From a variable's stored numbers to the values they stand for, by the
// variable's attributes: which stored numbers are no data and how packed
// numbers unpack. One decoding for every netCDF reader (the bathymetry grid
// and the glider files), its rules applied in one fixed order:
//
//   1. NaN stored is no data;
//   2. _FillValue (else the type's default fill while the variable's fill
//      mode is on) and every missing_value are no data;
//   3. _Unsigned = "true": a signed byte, short or int read as unsigned;
//   4. valid_range, else valid_min and valid_max, in stored units: values
//      outside are no data;
//   5. scale_factor and add_offset unpack;
//   6. the valid range when it is in unpacked units (of another type than
//      the stored values, as the scale's) is applied here instead;
//   7. NaN and infinities left by the rules before are no data.
//
// No data is NaN. The arithmetic is in double precision; the caller decides
// how a value lands in its single-precision tables.
#pragma once

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "track/io/netcdf/nc_file.h"

namespace track::nc {

struct CfDecode {
    std::vector<double> no_data;  // stored values that mean no data (rule 2)
    int unsigned_bits = 0;        // rule 3: width of a signed type meant unsigned, else 0
    double valid_min = -HUGE_VAL, valid_max = HUGE_VAL;
    bool valid_unpacked = false;  // the valid range applies after unpacking (rule 6, not rule 4)
    bool packed = false;          // rule 5
    double scale = 1.0, offset = 0.0;

    bool masked(double stored) const {
        if (std::isnan(stored)) return true;
        for (double v : no_data)
            if (stored == v) return true;
        return false;
    }
    double widened(double stored) const {
        return unsigned_bits > 0 && stored < 0.0 ? stored + std::ldexp(1.0, unsigned_bits) : stored;
    }
    bool valid(double v) const { return v >= valid_min && v <= valid_max; }
    double unpacked(double v) const { return packed ? v * scale + offset : v; }

    // The value that `stored` stands for; NaN for no data.
    double value(double stored) const {
        constexpr double none = std::numeric_limits<double>::quiet_NaN();
        if (masked(stored)) return none;
        double v = widened(stored);
        if (!valid_unpacked && !valid(v)) return none;
        v = unpacked(v);
        if (valid_unpacked && !valid(v)) return none;
        return std::isfinite(v) ? v : none;
    }
    // The same for each of a block of values, in place.
    void apply(std::span<double> values) const {
        for (double& x : values) x = value(x);
    }
};

// The decoding of variable varid, from its attributes and its type.
CfDecode cf_decode(const File& f, int varid);

}  // namespace track::nc
