// The map of a dive range on the page: the frame sized for the map's
// limits (and the page orientation chosen), then widened so that the
// velocity vectors fit, and the bathymetry window that shades it.
#pragma once

#include <optional>

#include "qpl/frame/mapframe.h"
#include "track/model/dives.h"
#include "track/model/grid.h"
#include "track/model/map_limits.h"
#include "track/map/us2in.h"

namespace track {

// A map's limits and its frame on the page.
struct MapPlacement {
    MapLimits limits;
    qpl::MapFrame frame;
};

// Everything a drawing pass needs of the map.
struct PreparedMap {
    MapLimits limits;
    qpl::MapFrame frame;
    BathyWindow window;
};

// Widens the map so that the velocity vectors of the range (drawn from
// the end position, inches_per_cms inches per cm/s) fit, and scales the frame
// down to fit the page. orient is the one map_size returned.
void fit_vectors(const DiveTable& dives, int first, int last, float inches_per_cms, qpl::Orientation orient,
                 MapLimits& limits, qpl::MapFrame& frame);

// Sizes the map of limits on the page (orient in and out, as map_size) and
// fits the vectors of dives first..last. The grid plays no part: the
// bathymetry is read for the limits this returns.
MapPlacement place_map(const DiveTable& dives, int first, int last, float inches_per_cms,
                       const MapLimits& limits, std::optional<qpl::Orientation>& orient);

}  // namespace track
