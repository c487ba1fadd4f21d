// Finding the depth grid in a netCDF file and the small rules that give its
// stored values their meaning: which 1-D variables are longitudes and
// latitudes, whether values are heights (negated) or depths (kept), and
// which stored values are no data (fill, missing, out of the valid range,
// NaN) or packed (scale and offset).
#pragma once

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "track/io/netcdf/cf_decode.h"
#include "track/io/netcdf/nc_file.h"

namespace track::nc {

enum class CoordKind { none, longitude, latitude };

// What a 1-D coordinate variable holds, from its standard_name, else its
// units, else (when its units are absent or plain degrees) its name.
CoordKind coord_kind(std::string_view name, const std::optional<std::string>& standard_name,
                     const std::optional<std::string>& units);

// -1 when the values are heights (positive up) and must be negated, +1 when
// they are already depths: the positive attribute, else the standard_name,
// else a depth hint in the name or long_name; heights otherwise.
int depth_sign(std::string_view name, const std::optional<std::string>& positive,
               const std::optional<std::string>& standard_name, const std::optional<std::string>& long_name);

// From a stored value to a depth in metres, positive down: the variable's
// decoding, then the sign; no data, and values beyond a 32-bit real, are 0,
// which the shading draws as land.
struct Decode : CfDecode {
    int sign = -1;

    float depth(double stored) const {
        const double v = value(stored);
        if (!(std::fabs(v) <= static_cast<double>(FLT_MAX))) return 0.0f;  // no data, or beyond a float
        const float d = static_cast<float>(v);
        return sign < 0 ? -d : d;
    }
};

// The decoding of variable varid from its attributes and type.
Decode decode_of(const File& f, int varid, int sign);

struct GridVar {
    int varid = -1;
    std::string name;
    bool lat_first = true;  // dimensions (latitude, longitude)
    std::vector<double> lon, lat;
    Decode decode;
    std::vector<std::string> others;  // other variables over the same kind of coordinates
};

// Longest coordinate axis taken (one arc second round the world is 1.3 million).
inline constexpr std::size_t kMaxAxis = std::size_t{1} << 22;

// The grid of the file: the 2-D variable over a longitude and a latitude
// coordinate variable, the usual names first. Throws miscli::Error naming
// the file when there is none, or when its coordinates are too short, too
// long or not in order.
GridVar find_grid(const File& f);

// The file's global title, or its name when it has none; control
// characters become blanks so that it stays one console line.
std::string grid_title(const File& f);

}  // namespace track::nc
