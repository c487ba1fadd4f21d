/*
 * Decides for each pen call whether a move, a line or both go out, keeping the pen's uncut
 * position apart from the point where the output last ended. Lines are cut starting from the true
 * pen position, so a path that leaves the box and returns keeps its direction. Comparing the cut
 * start with the output's point shows whether a move can be left out.
 */
#include "qpl/devices/pen_path.h"

#include <cmath>

namespace qpl {

namespace {

// Cuts s to the box |x| <= lim, |y| <= lim keeping its direction; returns
// false when no part of it lies in the box. Ends inside the box stay exact.
bool clip_segment(Segment& s, double lim) {
    // The part kept runs from t0 to t1, as fractions of the way. With lim 10, a line from (0, 0)
    // to (20, 0) meets the right edge at 10 / 20, so t1 becomes 0.5 and the end (10, 0).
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
        // Clamped because rounding in t0 * dx could land just outside the box.
        s.x0 = std::fmin(lim, std::fmax(-lim, in.x0 + t0 * dx));
        s.y0 = std::fmin(lim, std::fmax(-lim, in.y0 + t0 * dy));
    }
    if (t1 < 1.0) {
        s.x1 = std::fmin(lim, std::fmax(-lim, in.x0 + t1 * dx));
        s.y1 = std::fmin(lim, std::fmax(-lim, in.y0 + t1 * dy));
    }
    return true;
}

}  // namespace

void PenPath::reset(double x, double y, bool output_there) {
    pen_x_ = output_x_ = x;
    pen_y_ = output_y_ = y;
    pen_known_ = true;
    output_known_ = output_there;
}

bool PenPath::inside(double x, double y) const {
    return std::fabs(x) <= rules_.limit && std::fabs(y) <= rules_.limit;
}

PenStep PenPath::step(double x, double y, bool draw) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        pen_known_ = false;
        return {};
    }
    PenStep out;
    const bool from_pen = rules_.go_on == GoOn::from_pen;
    if (draw && pen_known_) {
        out.at = {pen_x_, pen_y_, x, y};
        out.line = clip_segment(out.at, rules_.limit);
        if (out.line) {
            out.move = !(output_known_ && out.at.x0 == output_x_ && out.at.y0 == output_y_);
            output_x_ = out.at.x1;
            output_y_ = out.at.y1;
            // Under from_pen a cut end leaves the output short of the pen, so the next line must
            // move first.
            output_known_ = !from_pen || (out.at.x1 == x && out.at.y1 == y);
        } else if (from_pen) {
            output_known_ = false;
        }
    } else if (rules_.moves == Moves::each && inside(x, y)) {
        out.move = true;
        out.at = {x, y, x, y};
        output_x_ = x;
        output_y_ = y;
        output_known_ = true;
    } else if (from_pen) {
        output_known_ = false;
    }
    pen_x_ = x;
    pen_y_ = y;
    pen_known_ = true;
    return out;
}

}  // namespace qpl
