#include "track/model/grid.h"

#include <algorithm>
#include <cstring>

#include "track/model/geo.h"

namespace track {

namespace {

// The cells of a whole grid that cover the map of m, one beyond each edge:
// columns i1..i2, rows j1..j2 (1-based; none when i2 < i1 or j2 < j1).
struct WindowCells {
    int i1, i2, j1, j2;
};

WindowCells window_cells(const BathyGrid& grid, const MapLimits& m) {
    const int nx = std::min(grid.nx, MXGRID);
    const int ny = std::min(grid.ny, MXGRID);
    return {std::max(1, trunc_index((m.lonmin - grid.lon0) / grid.dlon) + 1),
            std::min(nx, trunc_index((m.lonmax - grid.lon0) / grid.dlon) + 2),
            std::max(1, trunc_index((m.latmin - grid.lat0) / grid.dlat) + 1),
            std::min(ny, trunc_index((m.latmax - grid.lat0) / grid.dlat) + 2)};
}

BathyWindow window_of(const BathyGrid& grid, const WindowCells& c, int ncols, int rows) {
    BathyWindow w;
    w.nj = rows;
    w.ni = rows > 0 ? ncols : 0;
    w.lon0 = grid.lon0 + static_cast<float>(c.i1 - 1) * grid.dlon;
    w.lat0 = grid.lat0 + static_cast<float>(c.j1 - 1) * grid.dlat;
    w.dlon = grid.dlon;
    w.dlat = grid.dlat;
    return w;
}

}  // namespace

BathyWindow cut_window(BathyGrid& grid, const MapLimits& m) {
    const WindowCells c = window_cells(grid, m);
    // Rows in increasing order, each moved whole to the front of its new
    // place: every destination lies at or before its source, so the copy
    // needs no second buffer; a row may overlap its own new place (hence
    // memmove) but never a row still to come. A window that starts at the
    // grid's first cell is already in place.
    const int ncols = c.i2 >= c.i1 ? c.i2 - c.i1 + 1 : 0;
    int k = 0;
    for (int j = c.j1; j <= c.j2; ++j) {
        ++k;
        if (ncols > 0 && (k != j || c.i1 != 1))
            std::memmove(&grid.at(1, k), &grid.at(c.i1, j), static_cast<std::size_t>(ncols) * sizeof(float));
    }
    return window_of(grid, c, ncols, k);
}

void set_grid_geometry(BathyGrid& grid, const BathyWindow& w) {
    grid.nx = w.ni;
    grid.ny = w.nj;
    grid.lon0 = w.lon0;
    grid.lat0 = w.lat0;
    grid.dlon = w.dlon;
    grid.dlat = w.dlat;
}

BathyWindow copy_window(const BathyGrid& whole, const MapLimits& m, BathyGrid& into) {
    const WindowCells c = window_cells(whole, m);
    const int ncols = c.i2 >= c.i1 ? c.i2 - c.i1 + 1 : 0;
    int k = 0;
    for (int j = c.j1; j <= c.j2; ++j) {
        ++k;
        if (ncols > 0)
            std::memcpy(&into.at(1, k), &whole.z[BathyGrid::index(c.i1, j)], static_cast<std::size_t>(ncols) * sizeof(float));
    }
    const BathyWindow w = window_of(whole, c, ncols, k);
    set_grid_geometry(into, w);
    into.zval = whole.zval;
    return w;
}

BathyWindow whole_grid_window(BathyGrid& grid, const MapLimits& limits) {
    grid.lon0 = normalize_lon(grid.lon0);
    return cut_window(grid, limits);
}

}  // namespace track
