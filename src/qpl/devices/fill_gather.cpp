#include "qpl/devices/fill_gather.h"

#include <cmath>
#include <functional>

namespace qpl {

namespace {

// Rectangles, or polygon points, gathered at most into one path.
constexpr std::size_t kBatch = 16384;

// Sign of the turn a -> b -> c: +1 left, -1 right, 0 straight.
int turn(const double* a, const double* b, const double* c) {
    const double v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    return v > 0.0 ? 1 : v < 0.0 ? -1 : 0;
}

// +1 or -1 for a simple polygon (no edge meets another but its neighbours
// at their shared corner) running counter-clockwise or clockwise; 0 for
// any other, and for large ones (not worth the test).
int simple_sense(const std::vector<double>& q) {
    const std::size_t n = q.size() / 2;
    if (n > 32) return 0;
    double area = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        area += q[2 * i] * q[2 * j + 1] - q[2 * j] * q[2 * i + 1];
    }
    if (!(std::fabs(area) > 0.0)) return 0;  // no area, or not a number
    for (std::size_t i = 0; i < n; ++i) {
        const double* a = &q[2 * i];
        const double* b = &q[2 * ((i + 1) % n)];
        for (std::size_t k = i + 1; k < n; ++k) {
            if (k == i + 1 || (i == 0 && k == n - 1)) continue;  // neighbours
            const double* c = &q[2 * k];
            const double* d = &q[2 * ((k + 1) % n)];
            // Edges that touch or cross, or lie on one line, count.
            const int t1 = turn(a, b, c), t2 = turn(a, b, d), t3 = turn(c, d, a),
                      t4 = turn(c, d, b);
            if (t1 * t2 <= 0 && t3 * t4 <= 0) return 0;
        }
    }
    return area > 0.0 ? 1 : -1;
}

}  // namespace

std::size_t FillGather::SpanHash::operator()(const std::pair<double, double>& k) const {
    return std::hash<double>()(k.first) * 31u + std::hash<double>()(k.second);
}

bool FillGather::add(std::vector<double>& xy) {
    const std::size_t n = xy.size() / 2;
    const double* p = xy.data();
    if (n == 4 && ((p[0] == p[2] && p[3] == p[5] && p[4] == p[6] && p[7] == p[1]) ||
                   (p[1] == p[3] && p[2] == p[4] && p[5] == p[7] && p[6] == p[0]))) {
        add_box({std::fmin(p[0], p[4]), std::fmin(p[1], p[5]), std::fmax(p[0], p[4]),
                 std::fmax(p[1], p[5])});
        return true;
    }
    const int sense = simple_sense(xy);
    if (sense == 0) return false;
    if (sense < 0) {
        for (std::size_t i = 0; i < n / 2; ++i) {
            std::swap(xy[2 * i], xy[2 * (n - 1 - i)]);
            std::swap(xy[2 * i + 1], xy[2 * (n - 1 - i) + 1]);
        }
    }
    points_.insert(points_.end(), xy.begin(), xy.begin() + static_cast<std::ptrdiff_t>(2 * n));
    sizes_.push_back(n);
    return true;
}

void FillGather::add_box(const Box& b) {
    const std::pair<double, double> key{b.x0, b.x1};
    const auto it = column_.find(key);
    if (it != column_.end()) {
        Box& o = boxes_[it->second];
        if (b.y0 <= o.y1 && b.y1 >= o.y0) {
            o.y0 = std::fmin(o.y0, b.y0);
            o.y1 = std::fmax(o.y1, b.y1);
            return;
        }
    }
    column_[key] = boxes_.size();
    boxes_.push_back(b);
}

bool FillGather::full() const { return boxes_.size() >= kBatch || points_.size() >= 2 * kBatch; }

void FillGather::clear() {
    boxes_.clear();
    column_.clear();
    points_.clear();
    sizes_.clear();
}

}  // namespace qpl
