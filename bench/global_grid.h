// A global one-arc-minute bathymetry grid in netCDF, as the downloaded
// grids come: 16-bit heights (positive up) over lat and lon coordinate
// variables, 21600 by 10800 cells, the coast grid of the benchmarks laid
// into it on cells of its own.
#pragma once

#include <filesystem>

namespace bench {

// Writes the grid to path, in the classic format (467 MB) or in netCDF-4
// with deflate (level 1, shuffle) and 540 by 540 chunks (127 MB); about
// a minute each.
void write_global_grid(const std::filesystem::path& path, bool netcdf4);

}  // namespace bench
