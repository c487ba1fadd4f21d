#include "track/model/grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "track/model/geo.h"

namespace track {

namespace {

// Spacings within which a grid's columns count as one turn round the globe.
constexpr double kTurnTolerance = 0.1;

// The cells of a whole grid that cover the map of m, one beyond each edge:
// columns i1..i2, rows j1..j2 (1-based; none when i2 < i1 or j2 < j1),
// the columns counted from a first longitude lon0. On a map whose axis runs
// past 180 the grid's columns are taken in the turn of the circle that
// covers more of the map, and a grid that goes round the globe (turn
// columns in one turn) is read on across its seam: column i is then the
// grid's column (i - 1) mod turn + 1.
struct WindowCells {
    int i1, i2, j1, j2;
    float lon0;
    int turn;
    int column(int i) const { return turn > 0 ? (i - 1) % turn + 1 : i; }
};

WindowCells window_cells(const BathyGrid& grid, const MapLimits& m) {
    const int nx = std::min(grid.nx, MXGRID);
    const int ny = std::min(grid.ny, MXGRID);
    float lon0 = grid.lon0;
    int turn = 0;
    if (m.axis.continued && nx >= 2 && grid.dlon > 0.0f) {
        turn = static_cast<int>(turn_columns(static_cast<std::size_t>(nx), grid.dlon, kTurnTolerance));
        if (turn > 0) {
            // The turn starts at or west of the map's west edge.
            if (m.lonmin < lon0 || m.lonmin >= lon0 + 360.0f) lon0 += 360.0f * std::floor((m.lonmin - lon0) / 360.0f);
            if (m.lonmin < lon0) lon0 -= 360.0f;
        } else {
            const double a0 = lon0;
            const double a1 = a0 + static_cast<double>(grid.dlon) * (nx - 1);
            lon0 += 360.0f * static_cast<float>(best_turn(a0, a1, m.lonmin, m.lonmax));
        }
    }
    const int i1 = std::max(1, trunc_index((m.lonmin - lon0) / grid.dlon) + 1);
    const int i2 = trunc_index((m.lonmax - lon0) / grid.dlon) + 2;
    // Round the seam at most one turn and a column (a map as wide as the
    // globe), within the storage's width.
    const int east = turn > 0 ? i1 + std::min(turn, MXGRID - 1) : nx;
    return {i1,
            std::min(east, i2),
            std::max(1, trunc_index((m.latmin - grid.lat0) / grid.dlat) + 1),
            std::min(ny, trunc_index((m.latmax - grid.lat0) / grid.dlat) + 2),
            lon0,
            turn};
}

BathyWindow window_of(const BathyGrid& grid, const WindowCells& c, int ncols, int rows) {
    BathyWindow w;
    w.nj = rows;
    w.ni = rows > 0 ? ncols : 0;
    w.lon0 = c.lon0 + static_cast<float>(c.i1 - 1) * grid.dlon;
    w.lat0 = grid.lat0 + static_cast<float>(c.j1 - 1) * grid.dlat;
    w.dlon = grid.dlon;
    w.dlat = grid.dlat;
    return w;
}

// Copies columns i1..i2 of a row of the grid (its first cell at from) to
// to, a run at a time between the grid's seams.
void copy_columns(const float* from, const WindowCells& c, float* to) {
    for (int i = c.i1; i <= c.i2;) {
        const int col = c.column(i);
        const int run = c.turn > 0 ? std::min(c.i2 - i + 1, c.turn - col + 1) : c.i2 - i + 1;
        std::memmove(to, from + (col - 1), static_cast<std::size_t>(run) * sizeof(float));
        to += run;
        i += run;
    }
}

}  // namespace

BathyWindow cut_window(BathyGrid& grid, const MapLimits& m) {
    const WindowCells c = window_cells(grid, m);
    // Rows in increasing order, each moved whole to the front of its new
    // place: every destination lies at or before its source, so the copy
    // needs no second buffer; a row may overlap its own new place (hence
    // memmove) but never a row still to come. A window that starts at the
    // grid's first cell is already in place. A row read across the seam
    // onto its own place goes through a row of its own: its runs would
    // overwrite each other.
    const int ncols = c.i2 >= c.i1 ? c.i2 - c.i1 + 1 : 0;
    const bool wraps = c.turn > 0 && c.i2 > c.turn;
    std::vector<float> row(wraps ? static_cast<std::size_t>(ncols) : 0);
    int k = 0;
    for (int j = c.j1; j <= c.j2; ++j) {
        ++k;
        if (ncols == 0) continue;
        if (wraps && k == j) {
            copy_columns(&grid.at(1, j), c, row.data());
            std::memcpy(&grid.at(1, k), row.data(), row.size() * sizeof(float));
        } else if (k != j || c.i1 != 1) {
            copy_columns(&grid.at(1, j), c, &grid.at(1, k));
        }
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
        if (ncols > 0) copy_columns(&whole.z[BathyGrid::index(1, j)], c, &into.at(1, k));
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
