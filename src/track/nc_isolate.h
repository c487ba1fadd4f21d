// The netCDF grid read in a child process: the netCDF and HDF5 libraries
// can crash on damaged files (a fault of theirs that no check of ours
// can rule out), so the child opens the file and reads the map's block,
// and the program takes the block, the console lines or the refusal back
// through a pipe. A child that dies, or spends its processor time without
// finishing (a library looping on a damaged file), gives one line naming
// the file.
#pragma once

#include <string>

#include "track/grid.h"
#include "track/map_prep.h"

namespace track {

// As open_nc_bathy followed by read_nc_block on path, with their console
// lines written only when the block arrives whole.
BathyWindow read_nc_isolated(const std::string& path, const MapLimits& limits, BathyGrid& grid);

}  // namespace track
