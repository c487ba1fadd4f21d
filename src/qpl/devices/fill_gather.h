// Fills of one colour gathered into one area: the picture files draw a run
// of fills of one colour (the shading's cells, the arrows) as one path
// filled once, which costs a vector file far less than a fill each and
// shows no seams between neighbours. A rectangle that continues another of
// the same width (the next row of a run of cells) only extends it.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qpl {

class FillGather {
public:
    struct Box {
        double x0, y0, x1, y1;
    };

    // Takes the polygon of n points (x, y pairs, page units) into the area:
    // true when it is gathered, false when it crosses itself (or is large)
    // and must be filled alone, as its winding decides. A polygon running
    // clockwise is turned round in place: the union of polygons all running
    // counter-clockwise under the non-zero rule is what separate fills give.
    bool add(std::vector<double>& xy);

    // Enough gathered for one path.
    bool full() const;
    bool empty() const { return boxes_.empty() && sizes_.empty(); }

    const std::vector<Box>& boxes() const { return boxes_; }
    // Calls f(points, n) for each polygon gathered, points as given to add.
    template <class F>
    void each_polygon(F f) const {
        const double* q = points_.data();
        for (std::size_t n : sizes_) {
            f(q, n);
            q += 2 * n;
        }
    }
    void clear();

private:
    void add_box(const Box& b);

    struct SpanHash {
        std::size_t operator()(const std::pair<double, double>& k) const;
    };
    std::vector<Box> boxes_;
    std::unordered_map<std::pair<double, double>, std::size_t, SpanHash> column_;
    std::vector<double> points_;
    std::vector<std::size_t> sizes_;
};

}  // namespace qpl
