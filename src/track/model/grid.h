// The bathymetry grid: 3000 x 3000 depths stored column by column (cell
// (i, j), 1-based, at (i - 1) + 3000 * (j - 1)), allocated once per run;
// and the window of it that covers a map.
#pragma once

#include <cstddef>

#include "miscli/large_block.h"
#include "track/model/map_limits.h"

namespace track {

inline constexpr int MXGRID = 3000;

struct BathyGrid {
    // Not initialised; in large pages where the system has them (a full grid
    // is then faulted in a few dozen steps instead of nine thousand).
    miscli::LargeBlock<float> z = miscli::allocate_large<float>(static_cast<std::size_t>(MXGRID) * MXGRID);
    int nx = 0, ny = 0;
    float lon0 = 0.0f, lat0 = 0.0f, dlon = 0.0f, dlat = 0.0f, zval = 0.0f;

    float& at(int i, int j) {  // 1-based column i, row j
        return z[index(i, j)];
    }
    float at(int i, int j) const { return z[index(i, j)]; }

    static std::size_t index(int i, int j) {
        return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(MXGRID) * static_cast<std::size_t>(j - 1);
    }
};

// The cells of the grid that cover the map, compacted to the start of the
// grid storage: cell (m, k) of the window is grid.at(m, k) afterwards.
struct BathyWindow {
    int ni = 0, nj = 0;                // columns, rows; 0 when the map misses the grid
    float lon0 = 0.0f, lat0 = 0.0f;    // centre of the window's first cell
    float dlon = 0.0f, dlat = 0.0f;    // grid spacing
};

// Cuts the window of the map (one cell beyond each edge) out of a whole
// grid and compacts it in place. On a map whose longitudes run past 180
// (limits.axis) the grid's columns are taken in the turn of the circle
// that covers more of the map, and a grid that goes round the globe is
// read across its seam, its two pieces joined.
BathyWindow cut_window(BathyGrid& grid, const MapLimits& limits);

// The storage's geometry (counts, first cell, spacing) set to a window's.
void set_grid_geometry(BathyGrid& grid, const BathyWindow& w);

// The same window copied out of a whole grid into the start of into's
// storage, whole left as it is (many maps cut from one grid read once);
// into's geometry is set to the window's.
BathyWindow copy_window(const BathyGrid& whole, const MapLimits& limits, BathyGrid& into);

// The window of a whole grid as read from a file: its first longitude is
// brought into -180..180 first, then the window is cut.
BathyWindow whole_grid_window(BathyGrid& grid, const MapLimits& limits);

}  // namespace track
