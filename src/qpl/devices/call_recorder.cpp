/*
 * Stores drawing calls as small records in order and widens an ink box along the way. Fill points
 * and pictures go to side lists that play reads in step with the records. A new drawing needs
 * start, since clear leaves the ink box as it was.
 */
#include "qpl/devices/call_recorder.h"

namespace qpl {

void CallRecorder::start(double page_w, double page_h) {
    clear();
    ink_ = InkBox(page_w, page_h);
}

void CallRecorder::clear() {
    calls_.clear();
    fill_points_.clear();
    pictures_.clear();
}

void CallRecorder::colour(const PaperColour& c) {
    calls_.push_back({.kind = Call::Kind::colour, .x = c.r, .y = c.g, .z = c.b});
}

void CallRecorder::width(int width) {
    calls_.push_back({.kind = Call::Kind::width, .value = width});
}

void CallRecorder::pen(float xs, float ys, bool draw) {
    calls_.push_back({.kind = Call::Kind::pen, .draw = draw, .x = xs, .y = ys});
}

void CallRecorder::line_ink(double x0, double y0, double x1, double y1, double half) {
    // A straight line lies within the box of its two ends, so these suffice.
    ink_.add(x0, y0, half);
    ink_.add(x1, y1, half);
}

void CallRecorder::fill(std::span<const float> xs, std::span<const float> ys, std::size_t n,
                        const std::vector<double>& clamped) {
    for (std::size_t i = 0; i < n; ++i) ink_.add(clamped[2 * i], clamped[2 * i + 1], 0.0);
    calls_.push_back({.kind = Call::Kind::fill, .value = static_cast<int>(n)});
    // A fill of 3 points appends 6 floats, x first, and play steps on by the same 2 * n.
    fill_points_.insert(fill_points_.end(), xs.begin(),
                        xs.begin() + static_cast<std::ptrdiff_t>(n));
    fill_points_.insert(fill_points_.end(), ys.begin(),
                        ys.begin() + static_cast<std::ptrdiff_t>(n));
}

void CallRecorder::picture(const CellImage& im, PlanePoint<double> c1, PlanePoint<double> c2) {
    ink_.add(c1.x, c1.y, 0.0);
    ink_.add(c2.x, c2.y, 0.0);
    calls_.push_back({.kind = Call::Kind::picture, .value = static_cast<int>(pictures_.size())});
    pictures_.push_back(im);
}

}  // namespace qpl
