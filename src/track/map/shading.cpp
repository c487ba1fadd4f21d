#include "track/map/shading.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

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

void fill_rect(qpl::Plot& plot, float left, float lower, float right, float upper) {
    const std::array<float, 4> x{left, left, right, right};
    const std::array<float, 4> y{lower, upper, upper, lower};
    plot.shade(x, y);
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

// The number of runs of cells above level along one row of n cells:
// eight cells at a time where SSE2 is there.
long long row_runs(const float* row, int n, float level) {
    long long runs = 0;
    int i = 0;
#if defined(__SSE2__)
    // The cells that start a run among eight, by the bits of which are
    // above and whether the cell before them was.
    static constexpr auto kBits = [] {
        std::array<std::uint8_t, 256> t{};
        for (unsigned v = 0; v < 256; ++v) t[v] = static_cast<std::uint8_t>(std::popcount(v));
        return t;
    }();
    const __m128 l = _mm_set1_ps(level);
    unsigned before = 0;
    for (; i + 8 <= n; i += 8) {
        const unsigned bits = above8(row, i, l);
        runs += kBits[bits & ~((bits << 1) | before) & 0xffu];
        before = bits >> 7;
    }
#endif
    bool prev = i > 0 && row[i - 1] > level;
    for (; i < n; ++i) {
        const bool a = row[i] > level;
        runs += a && !prev ? 1 : 0;
        prev = a;
    }
    return runs;
}

// One row of n cells against one level: the cells above it take class k.
// Sixteen cells at a time where SSE2 is there.
void classify_row(const float* row, int n, float level, std::uint8_t k, std::uint8_t* cls) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 l = _mm_set1_ps(level);
    const __m128i kk = _mm_set1_epi8(static_cast<char>(k));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(row + i), l));
        const __m128i b = _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(row + i + 4), l));
        const __m128i c = _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(row + i + 8), l));
        const __m128i d = _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(row + i + 12), l));
        const __m128i above = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        auto* out = reinterpret_cast<__m128i*>(cls + i);
        const __m128i old = _mm_loadu_si128(out);
        _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(above, kk), _mm_andnot_si128(above, old)));
    }
#endif
    for (; i < n; ++i)
        if (row[i] > level) cls[i] = k;
}

// The classes of the window's cells, a row at a time, straight from the
// grid: a picture of millions of cells is read where it is shown (a PNG
// samples a fraction of them) and never held whole.
class GridClasses final : public qpl::CellRows {
public:
    GridClasses(const BathyGrid& grid, const BathyWindow& w, std::span<const float> levels)
        : grid_(grid),
          columns_(std::clamp(w.ni, 0, MXGRID)),
          rows_(std::clamp(w.nj, 0, MXGRID)),
          levels_(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(levels.size(), 255))) {}

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    std::uint8_t largest() const override { return static_cast<std::uint8_t>(levels_.size()); }

    void row(int r, int c0, std::span<std::uint8_t> out) const override {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        if (r < 0 || r >= rows_ || c0 < 0 || c0 >= columns_) return;
        const int n = static_cast<int>(std::min<std::size_t>(out.size(), static_cast<std::size_t>(columns_ - c0)));
        const float* z = &grid_.z[BathyGrid::index(1 + c0, rows_ - r)];
        for (std::size_t k = 1; k <= levels_.size(); ++k)
            classify_row(z, n, levels_[k - 1], static_cast<std::uint8_t>(k), out.data());
    }

private:
    const BathyGrid& grid_;
    int columns_, rows_;
    std::vector<float> levels_;
};

// The cells as one picture, placed on the page as the rectangles place
// them: cell i of a row from w.lon0 + (i - 1.5) * w.dlon to the next
// column's edge, shown only within the map's limits.
bool shade_picture(qpl::Plot& plot, std::shared_ptr<const GridClasses> cells, const BathyWindow& w,
                   const qpl::MapFrame& f, const MapLimits& m) {
    const int columns = cells->columns(), rows = cells->rows();
    const float west = us2in(w.lon0 - 0.5f * w.dlon, 0.0f, f, m).x;
    const float east =
        us2in(w.lon0 + (static_cast<float>(columns) - 0.5f) * w.dlon, 0.0f, f, m).x;
    const float north = us2in(0.0f, w.lat0 + (static_cast<float>(rows) - 0.5f) * w.dlat, f, m).y;
    const float south = us2in(0.0f, w.lat0 - 0.5f * w.dlat, f, m).y;
    qpl::CellPicture p;
    p.columns = columns;
    p.rows = rows;
    p.cells = std::move(cells);
    p.palette = qpl::Palette::gry;
    p.x0 = west;
    p.y0 = north;
    p.cell_w = (east - west) / static_cast<float>(columns);
    p.cell_h = (south - north) / static_cast<float>(rows);
    p.clip_x1 = us2in(m.lonmin, 0.0f, f, m).x;
    p.clip_x2 = us2in(m.lonmax, 0.0f, f, m).x;
    p.clip_y1 = us2in(0.0f, m.latmin, f, m).y;
    p.clip_y2 = us2in(0.0f, m.latmax, f, m).y;
    return plot.shade_cells(p);
}

}  // namespace

std::shared_ptr<const qpl::CellRows> cell_classes(const BathyGrid& grid, const BathyWindow& w,
                                                  std::span<const float> levels) {
    return std::make_shared<GridClasses>(grid, w, levels);
}

long long shading_runs(const BathyGrid& grid, const BathyWindow& w, std::span<const float> levels,
                       long long limit) {
    const int ni = std::clamp(w.ni, 0, MXGRID);
    const int nj = std::clamp(w.nj, 0, MXGRID);
    long long runs = 0;
    for (int j = 1; j <= nj && runs < limit; ++j)
        for (float level : levels) runs += row_runs(&grid.z[BathyGrid::index(1, j)], ni, level);
    return runs;
}

namespace {
// The grey ramp of the depth classes: from half grey to white.
constexpr float kShallowGrey = 0.5f, kDeepGrey = 0.0f;
}  // namespace

float depth_class_grey(int classes, int k) { return qpl::grey_level(classes, kShallowGrey, kDeepGrey, k); }

ShadingWay pix_cnt(qpl::Plot& plot, const BathyGrid& grid, const BathyWindow& w, std::span<const float> levels,
                   const qpl::MapFrame& f, const MapLimits& m,
                   std::optional<double> picture_rectangles_per_cell) {
    const int ncls = static_cast<int>(levels.size());
    plot.defgray(ncls, kShallowGrey, kDeepGrey);

    plot.color(0);
    const std::array<float, 4> bx{f.x1in, f.x2in, f.x2in, f.x1in};
    const std::array<float, 4> by{f.y1in, f.y1in, f.y2in, f.y2in};
    plot.shade(bx, by);

    const int ni = std::clamp(w.ni, 0, MXGRID);
    const int nj = std::clamp(w.nj, 0, MXGRID);
    const double device_share = plot.picture_rectangles_per_cell();
    if (ncls > 0 && ni > 0 && nj > 0 && std::isfinite(device_share)) {
        const double cells = static_cast<double>(ni) * static_cast<double>(nj);
        const double share = picture_rectangles_per_cell.value_or(device_share);
        // The picture from ceil(share * cells) runs on: counting stops
        // there (a grid of many short runs is the one that takes long).
        const double needed = std::ceil(share * cells);
        const long long limit = needed < 9e18 ? static_cast<long long>(needed) : std::numeric_limits<long long>::max();
        if (shading_runs(grid, w, levels, limit) >= limit &&
            shade_picture(plot, std::make_shared<GridClasses>(grid, w, levels), w, f, m)) {
            plot.gray(ncls);
            return ShadingWay::picture;
        }
    }
    for (int k = 1; k <= ncls; ++k) {
        plot.gray(k);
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
                fill_rect(plot, us2in(west, 0.0f, f, m).x, ylo, us2in(east, 0.0f, f, m).x, yhi);
            }
        }
    }
    return ShadingWay::rectangles;
}

}  // namespace track
