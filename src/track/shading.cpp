/*
 * Paints the grid as grey bands inside the map's frame, over a background laid down first. Each
 * level is a pass over the whole window that paints the cells above it, so later passes cover
 * earlier ones and a cell keeps the grey of the last level it exceeds. The order of levels
 * therefore decides the picture.
 */
#include "track/shading.h"

#include <algorithm>
#include <array>

#include "qpl/colour.h"
#include "qpl/fill.h"

namespace track {

namespace {

// Cells are painted 1.06 spacings wide so that neighbours overlap and no
// hairline of background shows between them.
constexpr float kLowEdge = 1.53f;
// Cell i is centred i - 1 spacings from the window's origin and reaches 0.53 to either side: cell
// 1 runs from -0.53 to 0.53.
constexpr float kHighEdge = 0.47f;

void fill_rect(float left, float lower, float right, float upper) {
    const std::array<float, 4> x{left, left, right, right};
    const std::array<float, 4> y{lower, upper, upper, lower};
    qpl::shade(x, y);
}

}  // namespace

void pix_cnt(const BathyGrid& grid, const BathyWindow& w, std::span<const float> levels,
             const qpl::MapFrame& f, const MapLimits& m) {
    const int ncls = static_cast<int>(levels.size());
    qpl::defgray(ncls, 0.5f, 0.0f);

    qpl::color(0);
    const std::array<float, 4> bx{f.x1in, f.x2in, f.x2in, f.x1in};
    const std::array<float, 4> by{f.y1in, f.y1in, f.y2in, f.y2in};
    qpl::shade(bx, by);

    // Keeps the loops within MXGRID cells each way; a negative count paints no cells.
    const int ni = std::clamp(w.ni, 0, MXGRID);
    const int nj = std::clamp(w.nj, 0, MXGRID);
    for (int k = 1; k <= ncls; ++k) {
        qpl::gray(k);
        const float level = levels[static_cast<std::size_t>(k - 1)];
        for (int j = nj; j >= 1; --j) {
            const float fj = static_cast<float>(j);
            const float lower = std::max(m.latmin, w.lat0 + (fj - kLowEdge) * w.dlat);
            const float upper = std::min(m.latmax, w.lat0 + (fj - kHighEdge) * w.dlat);
            // A row wholly north or south of the map would come out reversed by the clamping
            // above.
            if (lower >= m.latmax || upper <= m.latmin) continue;
            const float ylo = us2in(0.0f, lower, f, m).y;
            const float yhi = us2in(0.0f, upper, f, m).y;

            const float* row = &grid.z[BathyGrid::index(1, j)];
            int i = 0;  // 0-based here: cell i + 1
            while (i < ni) {
                // Written as a negation so that a NaN depth is skipped too.
                if (!(row[i] > level)) {
                    ++i;
                    continue;
                }
                // Neighbouring cells above the level become one rectangle: with 0-based i going
                // from 2 to 5, first is 3 and last is 5, spanning 1.47 to 4.53 spacings.
                const int first = i + 1;
                while (i < ni && row[i] > level) ++i;
                const int last = i;
                const float west = std::max(m.lonmin, w.lon0 + (static_cast<float>(first) - kLowEdge) * w.dlon);
                const float east = std::min(m.lonmax, w.lon0 + (static_cast<float>(last) - kHighEdge) * w.dlon);
                // A run wholly beyond the east or west edge of the map would
                // come out reversed and paint outside the frame.
                if (!(west < east)) continue;
                fill_rect(us2in(west, 0.0f, f, m).x, ylo, us2in(east, 0.0f, f, m).x, yhi);
            }
        }
    }
}

}  // namespace track
