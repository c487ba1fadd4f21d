// The bathymetry named in the dialogue, read and turned into the prepared
// map: a text grid is read whole and its window cut as always; a netCDF
// grid (told by its first bytes) is opened first, the map sized, and then
// only the block the map needs is read.
#pragma once

#include <string_view>

#include "track/dives.h"
#include "track/grid.h"
#include "track/map_prep.h"

namespace track {

// fname is the name as answered (trailing blanks are not part of it);
// otherwise as prepare_map.
PreparedMap read_bathy_and_prepare(std::string_view fname, const DiveTable& dives, int first, int last,
                                   float inch_per_cms, const MapLimits& limits, BathyGrid& grid, char& orient);

}  // namespace track
