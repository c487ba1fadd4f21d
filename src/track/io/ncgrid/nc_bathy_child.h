// A netCDF grid's block read in the reader process (see isolate/child.h): the
// HDF5 library can crash or loop for ever on a damaged file.
#pragma once

#include <string>

#include "miscli/note.h"
#include "track/model/grid.h"
#include "track/model/map_limits.h"

namespace track {

// As open_nc_bathy followed by read_nc_block on path, their notes added to
// notes only when the block arrives whole.
BathyWindow read_nc_isolated(const std::string& path, const MapLimits& limits, BathyGrid& grid,
                             miscli::Notes& notes);

}  // namespace track
