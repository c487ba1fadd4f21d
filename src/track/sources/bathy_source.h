// The bathymetry named in the dialogue, read for a map: a text grid is read
// whole and the map's window cut out of it; a netCDF grid (told by its
// first bytes) is opened and only the block the map needs is read.
#pragma once

#include <string_view>

#include "miscli/input_name.h"
#include "miscli/note.h"
#include "track/model/grid.h"
#include "track/model/map_limits.h"

namespace track {

// The window of the grid name.path (input_name.h) that covers the map of limits, in grid's storage. What the
// reader has to say is added to notes: a text grid's title even when the
// read then fails, a netCDF grid's notes only when its block is read.
BathyWindow read_bathy(const miscli::InputName& name, const MapLimits& limits, BathyGrid& grid,
                       miscli::Notes& notes);

}  // namespace track
