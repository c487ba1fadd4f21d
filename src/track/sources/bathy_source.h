// The bathymetry named in the dialogue, read for a map: a text grid is read
// whole and the map's window cut out of it; a netCDF grid (told by its
// first bytes) is opened and only the block the map needs is read.
#pragma once

#include <string_view>

#include "track/model/grid.h"
#include "track/model/map_limits.h"

namespace track {

// The window of the grid named fname (as answered: trailing blanks are not
// part of it) that covers the map of limits, in grid's storage.
BathyWindow read_bathy(std::string_view fname, const MapLimits& limits, BathyGrid& grid);

}  // namespace track
