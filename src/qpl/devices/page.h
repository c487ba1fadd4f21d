// The page and the frame: the one place that turns a plot's page (inches,
// portrait 8 x 10 or landscape 10 x 8) onto the frame every device gets
// its points in (the landscape 10 x 8 inches of the window), and back.
// A portrait page lies on the frame turned a quarter turn clockwise: its
// bottom left is the frame's top left.
//
// Templates over the number type: the plot library turns float page points
// into frame points, the hard copy float frame points into its portrait
// paper, the picture files double ones into their page; each keeps its
// own precision, which decides the last digit of what it writes.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace qpl {

// Inches across and up the frame.
inline constexpr int kFrameWidth = 10;
inline constexpr int kFrameHeight = 8;

// How a plot's page lies: upright (8 x 10 inches) or on its side (10 x 8).
enum class Orientation { portrait, landscape };
constexpr bool is_landscape(Orientation orient) { return orient == Orientation::landscape; }

template <class T>
struct PlanePoint {
    T x;
    T y;
};

// The frame point of page point (x, y).
template <class T>
constexpr PlanePoint<T> page_to_frame(bool landscape, T x, T y) {
    if (landscape) return {x, y};
    return {y, static_cast<T>(kFrameHeight) - x};
}

// The page point of frame point (xs, ys): the inverse of page_to_frame.
template <class T>
constexpr PlanePoint<T> frame_to_page(bool landscape, T xs, T ys) {
    if (landscape) return {xs, ys};
    return {static_cast<T>(kFrameHeight) - ys, xs};
}

// The frame step of page step (dx, dy): the quarter turn alone, no shift.
template <class T>
constexpr PlanePoint<T> page_step_to_frame(bool landscape, T dx, T dy) {
    if (landscape) return {dx, dy};
    return {dy, -dx};
}

// The page step of frame step (dxs, dys): the inverse of page_step_to_frame.
template <class T>
constexpr PlanePoint<T> frame_step_to_page(bool landscape, T dxs, T dys) {
    if (landscape) return {dxs, dys};
    return {-dys, dxs};
}

// A plot's page as the picture files draw on it: inches with y upward, the
// page upright (portrait 8 x 10, landscape 10 x 8), and where the frame's
// points and steps fall on it.
struct PaperPage {
    bool landscape = false;
    double w = kFrameHeight, h = kFrameWidth;

    static PaperPage of(Orientation orient) {
        const bool l = is_landscape(orient);
        return {l, static_cast<double>(l ? kFrameWidth : kFrameHeight),
                static_cast<double>(l ? kFrameHeight : kFrameWidth)};
    }
    PlanePoint<double> point(float xs, float ys) const {
        return frame_to_page(landscape, static_cast<double>(xs), static_cast<double>(ys));
    }
    PlanePoint<double> step(float dxs, float dys) const {
        return frame_step_to_page(landscape, static_cast<double>(dxs), static_cast<double>(dys));
    }
    // The point held on the page, as the hard copy holds fill vertices on
    // its paper (a non-number goes to 0).
    PlanePoint<double> clamped(float xs, float ys) const {
        const PlanePoint<double> p = point(xs, ys);
        return {!(p.x >= 0.0) ? 0.0 : p.x > w ? w : p.x, !(p.y >= 0.0) ? 0.0 : p.y > h ? h : p.y};
    }
    // A polygon's points (as many as both xs and ys have) held on the page,
    // into xy as x, y pairs.
    void clamped(std::span<const float> xs, std::span<const float> ys, std::vector<double>& xy) const {
        const std::size_t n = xs.size() < ys.size() ? xs.size() : ys.size();
        xy.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const PlanePoint<double> q = clamped(xs[i], ys[i]);
            xy[2 * i] = q.x;
            xy[2 * i + 1] = q.y;
        }
    }
};

}  // namespace qpl
