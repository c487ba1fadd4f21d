// Cutting a straight segment to a square box around the origin, for
// devices that cannot take coordinates of any size.
#pragma once

#include <cmath>

namespace qpl {

struct Segment {
    double x0, y0, x1, y1;
};

// Cuts s to the box |x| <= lim, |y| <= lim keeping its direction; returns
// false when no part of it lies in the box. Ends inside the box stay exact.
inline bool clip_segment(Segment& s, double lim) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    // Each edge: p * t <= q keeps the point inside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x0 + lim, lim - s.x0, s.y0 + lim, lim - s.y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t0) t0 = t;
        } else if (t < t1) {
            t1 = t;
        }
        if (t0 > t1) return false;
    }
    const Segment in = s;
    if (t0 > 0.0) {
        s.x0 = std::fmin(lim, std::fmax(-lim, in.x0 + t0 * dx));
        s.y0 = std::fmin(lim, std::fmax(-lim, in.y0 + t0 * dy));
    }
    if (t1 < 1.0) {
        s.x1 = std::fmin(lim, std::fmax(-lim, in.x0 + t1 * dx));
        s.y1 = std::fmin(lim, std::fmax(-lim, in.y0 + t1 * dy));
    }
    return true;
}

}  // namespace qpl
