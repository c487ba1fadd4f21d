#include "track/io/ncgrid/grid_axis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "track/model/geo.h"

namespace track {

namespace {

// The axis in increasing order, whatever the file's order.
struct Ordered {
    std::span<const double> coord;
    bool increasing;
    std::size_t n() const { return coord.size(); }
    double at(std::size_t k) const { return coord[increasing ? k : n() - 1 - k]; }
    std::size_t src(std::size_t k) const { return increasing ? k : n() - 1 - k; }
};

bool evenly_spaced(const Ordered& a) {
    const std::size_t n = a.n();
    const double d = (a.at(n - 1) - a.at(0)) / static_cast<double>(n - 1);
    for (std::size_t k = 1; k + 1 < n; ++k)
        if (std::fabs(a.at(k) - (a.at(0) + static_cast<double>(k) * d)) > kEvenTolerance * d) return false;
    return true;
}

// Columns in one turn of the world when the axis goes round it.
std::size_t period(const Ordered& a) {
    const std::size_t n = a.n();
    return turn_columns(n, (a.at(n - 1) - a.at(0)) / static_cast<double>(n - 1), kEvenTolerance);
}

Cover cover_of(double lower, double upper, float lo, float hi) {
    if (static_cast<double>(hi) < lower || static_cast<double>(lo) > upper) return Cover::outside;
    if (static_cast<double>(lo) < lower || static_cast<double>(hi) > upper) return Cover::partly;
    return Cover::inside;
}

AxisPlan plan_even(const Ordered& a, float lo, float hi, bool longitude, int max_cells) {
    const std::size_t n = a.n();
    const auto nn = static_cast<long long>(n);
    const float f0 = static_cast<float>(a.at(0));
    const float fl = static_cast<float>(a.at(n - 1));
    // The text grid's arithmetic: spacing from the two ends in 32-bit reals,
    // then the first longitude brought into -180..180.
    const float step = (fl - f0) / static_cast<float>(n - 1);
    float origin = longitude ? normalize_lon(f0) : f0;
    const std::size_t turn = longitude ? period(a) : 0;
    AxisPlan p;
    if (turn > 0) {
        // Start the turn at or west of the map's west edge.
        if (std::isfinite(lo) && (lo < origin || lo >= origin + 360.0f)) {
            const float k = std::floor((lo - origin) / 360.0f);
            origin += 360.0f * k;
            if (lo < origin) origin -= 360.0f;
        }
    } else {
        if (longitude) {
            const double a0 = static_cast<double>(origin);
            const int k = best_turn(a0, a0 + static_cast<double>(step) * static_cast<double>(n - 1), lo, hi);
            if (k != 0) origin += 360.0f * static_cast<float>(k);
        }
        const double half = static_cast<double>(step) / 2.0;
        p.cover = cover_of(static_cast<double>(origin) - half,
                           static_cast<double>(origin) + static_cast<double>(step) * static_cast<double>(n - 1) + half,
                           lo, hi);
    }

    long long i1 = std::max(1LL, static_cast<long long>(trunc_index((lo - origin) / step)) + 1);
    long long i2 = static_cast<long long>(trunc_index((hi - origin) / step)) + 2;
    i2 = turn > 0 ? std::min(i2, i1 + 2 * static_cast<long long>(turn) - 1) : std::min(i2, nn);
    p.first = origin + static_cast<float>(i1 - 1) * step;
    p.step = step;
    const long long count = i2 - i1 + 1;
    if (count <= 0) return p;

    long long s = 1;
    if (count > max_cells) s = (count - 1 + max_cells - 2) / (max_cells - 1);
    long long cells = (count - 1) / s + 1;
    // With a stride the last cell may fall short of the window's east or
    // north cell: take one more where the file has it.
    if ((count - 1) % s != 0 && (turn > 0 || i1 + cells * s <= nn)) ++cells;
    p.stride = static_cast<int>(s);
    if (s > 1) p.step = static_cast<float>(s) * step;
    p.src.reserve(static_cast<std::size_t>(cells));
    for (long long m = 0; m < cells; ++m) {
        auto k = static_cast<std::size_t>(i1 - 1 + m * s);
        if (turn > 0 && k >= turn) {
            k %= turn;
            p.seam = true;
        }
        p.src.push_back(a.src(k));
    }
    return p;
}

AxisPlan plan_uneven(const Ordered& a, float lo, float hi, bool longitude, int max_cells) {
    const std::size_t n = a.n();
    double off = 0.0;
    if (longitude) {
        const float f0 = static_cast<float>(a.at(0));
        off = static_cast<double>(normalize_lon(f0)) - static_cast<double>(f0);
        off += 360.0 * best_turn(a.at(0) + off, a.at(n - 1) + off, lo, hi);
    }
    auto c = [&](std::size_t k) { return a.at(k) + off; };

    AxisPlan p;
    p.resampled = true;
    p.cover = cover_of(c(0) - (c(1) - c(0)) / 2.0, c(n - 1) + (c(n - 1) - c(n - 2)) / 2.0, lo, hi);
    p.first = static_cast<float>(c(0));
    p.step = static_cast<float>((c(n - 1) - c(0)) / static_cast<double>(n - 1));
    if (p.cover == Cover::outside) return p;

    // The file's cells from the last at or before the map's low edge to the
    // first at or beyond its high edge.
    std::size_t lo_k = 0, hi_k = n - 1;
    for (std::size_t k = 0; k < n && c(k) <= static_cast<double>(lo); ++k) lo_k = k;
    for (std::size_t k = n; k-- > 0 && c(k) >= static_cast<double>(hi);) hi_k = k;
    if (hi_k < lo_k) hi_k = lo_k;

    // The finest spacing of the block, so that no file cell is skipped,
    // unless that would need more than max_cells cells.
    double d = (c(n - 1) - c(0)) / static_cast<double>(n - 1);
    if (hi_k > lo_k) {
        d = c(lo_k + 1) - c(lo_k);
        for (std::size_t k = lo_k + 1; k < hi_k; ++k) d = std::min(d, c(k + 1) - c(k));
    }
    const double span = c(hi_k) - c(lo_k);
    const double ratio = span / d;
    double s = 1.0;
    if (ratio + 1.0 > static_cast<double>(max_cells)) s = std::ceil(ratio / static_cast<double>(max_cells - 1));
    const double step = s * d;
    // Cells up to the first at or beyond the high end (a hair of rounding
    // does not count).
    const auto cells = static_cast<std::size_t>(
        std::min(std::ceil(span / step - 1e-9), static_cast<double>(max_cells - 1)) + 1.0);
    p.stride = static_cast<int>(std::min(s, static_cast<double>(std::numeric_limits<int>::max())));
    p.first = static_cast<float>(c(lo_k));
    p.step = static_cast<float>(step);
    p.src.reserve(cells);
    std::size_t k = lo_k;  // targets increase, so the nearest cell only moves on
    for (std::size_t m = 0; m < cells; ++m) {
        const double t = c(lo_k) + static_cast<double>(m) * step;
        while (k + 1 < n && std::fabs(c(k + 1) - t) <= std::fabs(c(k) - t)) ++k;
        p.src.push_back(a.src(k));
    }
    return p;
}

}  // namespace

bool monotonic(std::span<const double> coord) {
    if (coord.size() < 2) return false;
    for (double v : coord)
        if (!std::isfinite(v)) return false;
    const bool up = coord[1] > coord[0];
    for (std::size_t k = 1; k < coord.size(); ++k)
        if (up ? !(coord[k] > coord[k - 1]) : !(coord[k] < coord[k - 1])) return false;
    return true;
}

std::optional<std::string> axis_fault(std::span<const double> coord) {
    if (!monotonic(coord)) return "are not all numbers in increasing or decreasing order";
    for (double v : coord)
        if (std::fabs(v) > kMaxDegrees) return "lie beyond 10000 degrees";
    for (std::size_t k = 1; k < coord.size(); ++k)
        if (std::fabs(coord[k] - coord[k - 1]) < kMinSpacing * std::max(1.0, std::fabs(coord[k])))
            return "are too close together (less than a millionth of their value)";
    return std::nullopt;
}

AxisPlan plan_axis(std::span<const double> coord, float lo, float hi, bool longitude, int max_cells) {
    const Ordered a{coord, coord.back() > coord.front()};
    return evenly_spaced(a) ? plan_even(a, lo, hi, longitude, max_cells)
                            : plan_uneven(a, lo, hi, longitude, max_cells);
}

}  // namespace track
