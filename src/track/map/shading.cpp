#include "track/map/shading.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qpl/colour.h"
#include "qpl/fill.h"

namespace track {

namespace {

// Cells are painted 1.06 spacings wide so that neighbours overlap and no
// hairline of background shows between them.
constexpr float kLowEdge = 1.53f;
constexpr float kHighEdge = 0.47f;

void fill_rect(float left, float lower, float right, float upper) {
    const std::array<float, 4> x{left, left, right, right};
    const std::array<float, 4> y{lower, upper, upper, lower};
    qpl::shade(x, y);
}

// The scans of a row for the start and the end of a run: the whole grid is
// scanned once per class, so they look at eight cells at a time. A cell
// belongs to the class when its depth is above the level (a NaN never is).
#if defined(__SSE2__)
// Bit k set when cell i + k is above the level, for 8 cells from i.
inline unsigned above8(const float* row, int i, __m128 level) {
    const __m128 a = _mm_cmpgt_ps(_mm_loadu_ps(row + i), level);
    const __m128 b = _mm_cmpgt_ps(_mm_loadu_ps(row + i + 4), level);
    return static_cast<unsigned>(_mm_movemask_ps(a)) | static_cast<unsigned>(_mm_movemask_ps(b)) << 4;
}
#endif

// The first cell from i on that is above level (n when none is).
int next_above(const float* row, int i, int n, float level) {
#if defined(__SSE2__)
    const __m128 l = _mm_set1_ps(level);
    for (; i + 8 <= n; i += 8)
        if (const unsigned m = above8(row, i, l)) return i + std::countr_zero(m);
#endif
    while (i < n && !(row[i] > level)) ++i;
    return i;
}

// The first cell from i on that is not above level (n when none is).
int next_not_above(const float* row, int i, int n, float level) {
#if defined(__SSE2__)
    const __m128 l = _mm_set1_ps(level);
    for (; i + 8 <= n; i += 8)
        if (const unsigned m = ~above8(row, i, l) & 0xffu) return i + std::countr_zero(m);
#endif
    while (i < n && row[i] > level) ++i;
    return i;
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

    const int ni = std::clamp(w.ni, 0, MXGRID);
    const int nj = std::clamp(w.nj, 0, MXGRID);
    for (int k = 1; k <= ncls; ++k) {
        qpl::gray(k);
        const float level = levels[static_cast<std::size_t>(k - 1)];
        for (int j = nj; j >= 1; --j) {
            const float fj = static_cast<float>(j);
            const float lower = std::max(m.latmin, w.lat0 + (fj - kLowEdge) * w.dlat);
            const float upper = std::min(m.latmax, w.lat0 + (fj - kHighEdge) * w.dlat);
            if (lower >= m.latmax || upper <= m.latmin) continue;
            const float ylo = us2in(0.0f, lower, f, m).y;
            const float yhi = us2in(0.0f, upper, f, m).y;

            const float* row = &grid.z[BathyGrid::index(1, j)];
            int i = 0;  // 0-based here: cell i + 1
            while ((i = next_above(row, i, ni, level)) < ni) {
                const int first = i + 1;
                i = next_not_above(row, i, ni, level);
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
