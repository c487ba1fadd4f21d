// Reader of a bathymetry grid held in a netCDF file: finds the grid, notes
// the title as the text grid's title is noted, and once the map's
// extent is known reads only the block of cells it needs (one cell beyond
// each edge) into the run's grid storage, rows running northward, thinned
// to the storage's size.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "miscli/note.h"
#include "track/model/grid.h"
#include "track/io/ncgrid/grid_axis.h"
#include "track/model/map_limits.h"
#include "track/io/ncgrid/nc_grid.h"

namespace track {

struct NcBathy {
    nc::File file;
    nc::GridVar grid;
    std::string title;  // 80 characters, blank padded
};

// Finds the grid of an open file; then notes the title and, when several
// variables qualify, the one used. Throws miscli::Error (and notes
// nothing) when the file has no usable grid.
NcBathy open_nc_bathy(nc::File file, miscli::Notes& notes);

// The same from a file or from bytes in memory (which must outlive the
// result), a classic header read and checked first: a damaged one is
// refused with one line before the library sees it.
NcBathy open_nc_bathy(const std::string& path, miscli::Notes& notes);
NcBathy open_nc_bathy(std::string_view name, std::span<const unsigned char> bytes, miscli::Notes& notes);

// The plans of the two axes for a map.
struct BlockPlan {
    AxisPlan lon, lat;
};
BlockPlan plan_block(const nc::GridVar& g, const MapLimits& limits);

// Reads the map's block into grid (cell (m, k) of the window at
// grid.at(m, k)), sets grid's geometry to the window's and returns the
// window; a note when the map lies partly or wholly outside the grid. A
// read the library refuses throws miscli::Error naming the file.
BathyWindow read_nc_block(NcBathy& b, const MapLimits& limits, BathyGrid& grid, miscli::Notes& notes);

}  // namespace track
