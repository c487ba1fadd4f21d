#include "track/model/grid.h"

#include <algorithm>
#include <cstring>

#include "track/model/geo.h"

namespace track {

BathyWindow cut_window(BathyGrid& grid, const MapLimits& m) {
    const int nx = std::min(grid.nx, MXGRID);
    const int ny = std::min(grid.ny, MXGRID);
    const int j1 = std::max(1, trunc_index((m.latmin - grid.lat0) / grid.dlat) + 1);
    const int j2 = std::min(ny, trunc_index((m.latmax - grid.lat0) / grid.dlat) + 2);
    const int i1 = std::max(1, trunc_index((m.lonmin - grid.lon0) / grid.dlon) + 1);
    const int i2 = std::min(nx, trunc_index((m.lonmax - grid.lon0) / grid.dlon) + 2);

    // Rows in increasing order, each moved whole to the front of its new
    // place: every destination lies at or before its source, so the copy
    // needs no second buffer; a row may overlap its own new place (hence
    // memmove) but never a row still to come. A window that starts at the
    // grid's first cell is already in place.
    const int ncols = i2 >= i1 ? i2 - i1 + 1 : 0;
    int k = 0;
    for (int j = j1; j <= j2; ++j) {
        ++k;
        if (ncols > 0 && (k != j || i1 != 1))
            std::memmove(&grid.at(1, k), &grid.at(i1, j), static_cast<std::size_t>(ncols) * sizeof(float));
    }
    BathyWindow w;
    w.nj = k;
    w.ni = k > 0 ? ncols : 0;
    w.lon0 = grid.lon0 + static_cast<float>(i1 - 1) * grid.dlon;
    w.lat0 = grid.lat0 + static_cast<float>(j1 - 1) * grid.dlat;
    w.dlon = grid.dlon;
    w.dlat = grid.dlat;
    return w;
}

BathyWindow whole_grid_window(BathyGrid& grid, const MapLimits& limits) {
    grid.lon0 = normalize_lon(grid.lon0);
    return cut_window(grid, limits);
}

}  // namespace track
