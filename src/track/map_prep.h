// Map preparation for a dive range: longitude normalisation, the map limits
// from the dives, the widening for the velocity vectors and the bathymetry
// window cut out of the grid and compacted in place.
#pragma once

#include <optional>

#include "qpl/frame/mapframe.h"
#include "track/dives.h"
#include "track/grid.h"
#include "track/us2in.h"

namespace track {

// Smallest span of the map limits in each direction, degrees. A range whose
// positions all lie on one meridian or one parallel (or at one point) is
// widened about its centre to this span, so the page conversion never
// divides by zero.
inline constexpr float kMinMapExtent = 0.01f;

// The integer part of q, toward zero, kept within +-1e7 first (far beyond
// any grid index) so that a wild quotient cannot overflow the conversion.
int trunc_index(float q);

// Brings a longitude into -180..180 (both ends kept as they are).
float normalize_lon(float lon);

// Normalises lon1 and lon2 of dives 1..ndive where present.
void normalize_longitudes(DiveTable& dives);

// The limits of dives first..last with a margin of a tenth of the span on
// each side, each span at least kMinMapExtent. Every present longitude and
// every present latitude counts on its own. nullopt when the range holds no
// present longitude or no present latitude (the caller refuses the range).
// first and last are clamped to 1..MXPR.
std::optional<MapLimits> data_limits(const DiveTable& dives, int first, int last);

// The cells of the grid that cover the map, compacted to the start of the
// grid storage: cell (m, k) of the window is grid.at(m, k) afterwards.
struct BathyWindow {
    int ni = 0, nj = 0;                // columns, rows; 0 when the map misses the grid
    float lon0 = 0.0f, lat0 = 0.0f;    // centre of the window's first cell
    float dlon = 0.0f, dlat = 0.0f;    // grid spacing
};

struct PreparedMap {
    MapLimits limits;
    qpl::MapFrame frame;
    BathyWindow window;
};

// Widens the map so that the velocity vectors of the range (drawn from
// the end position, inch_per_cms inches per cm/s) fit, and scales the frame
// down to fit the page. orient is the one map_size returned.
void fit_vectors(const DiveTable& dives, int first, int last, float inch_per_cms, char orient,
                 MapLimits& limits, qpl::MapFrame& frame);

// Cuts the window of the map out of grid and compacts it in place.
BathyWindow cut_window(BathyGrid& grid, const MapLimits& limits);

// Everything after the grid is read: normalises grid.lon0, sizes the map
// (orient in and out, as map_size), fits the vectors and cuts the window.
PreparedMap prepare_map(const DiveTable& dives, int first, int last, float inch_per_cms,
                        const MapLimits& limits, BathyGrid& grid, char& orient);

}  // namespace track
