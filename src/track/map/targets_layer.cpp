#include "track/map/targets_layer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "qpl/font/text.h"

namespace track {

namespace {

// Metres in a degree of latitude on a sphere of the Earth's mean radius:
// close enough for a circle drawn on the map.
constexpr double kMetresPerDegree = 6371008.8 * std::numbers::pi / 180.0;
// The height of a target's name, inches, and its gap from the circle.
constexpr float kNameHeight = 0.1f, kNameGap = 0.04f;

double near_lon(double lon, const MapLimits& m) {
    const double middle = (static_cast<double>(m.lonmin) + static_cast<double>(m.lonmax)) / 2.0;
    return lon + 360.0 * std::round((middle - lon) / 360.0);
}

bool inside(PagePoint p, const qpl::MapFrame& f) {
    return p.x >= f.x1in && p.x <= f.x2in && p.y >= f.y1in && p.y <= f.y2in;
}

// Liang-Barsky: the parameters t0 <= t1 along the line from (ax, ay) by
// (dx, dy) where it enters and leaves the frame; false when it misses it
// (or a number is not finite). In the precision the caller works in.
template <typename Real>
bool frame_span(Real ax, Real ay, Real dx, Real dy, const qpl::MapFrame& f, Real& t0, Real& t1) {
    const Real x1 = f.x1in, x2 = f.x2in, y1 = f.y1in, y2 = f.y2in;
    t0 = 0, t1 = 1;
    const Real p[4] = {-dx, dx, -dy, dy};
    const Real q[4] = {ax - x1, x2 - ax, ay - y1, y2 - ay};
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(p[i]) || !std::isfinite(q[i])) return false;
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const Real r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    return true;
}

void segment(qpl::Plot& plot, PagePoint a, PagePoint b, const qpl::MapFrame& frame) {
    if (!clip_to_frame(a, b, frame)) return;
    plot.ploti(a.x, a.y, 3);
    plot.ploti(b.x, b.y, 2);
}

void polyline(qpl::Plot& plot, const std::vector<PagePoint>& points, const qpl::MapFrame& frame) {
    for (std::size_t k = 1; k < points.size(); ++k) segment(plot, points[k - 1], points[k], frame);
}

void dashed(qpl::Plot& plot, PagePoint a, PagePoint b, const qpl::MapFrame& frame) {
    for (const auto& [from, to] : frame_dashes(a, b, frame)) segment(plot, from, to, frame);
}

}  // namespace

PagePoint target_point(const Target& t, const qpl::MapFrame& frame, const MapLimits& limits) {
    return us2in(static_cast<float>(near_lon(t.lon, limits)), static_cast<float>(t.lat), frame, limits);
}

std::vector<PagePoint> target_circle(const Target& t, const qpl::MapFrame& frame, const MapLimits& limits) {
    const PagePoint c = target_point(t, frame, limits);
    const double lon = near_lon(t.lon, limits);
    const double dlat = t.radius_m / kMetresPerDegree;
    const double dlon = dlat / std::max(std::cos(t.lat * std::numbers::pi / 180.0), 1e-6);
    // The radius on the page along each axis, at least the smallest mark.
    const PagePoint east = us2in(static_cast<float>(lon + dlon), static_cast<float>(t.lat + dlat), frame, limits);
    float rx = std::fabs(east.x - c.x), ry = std::fabs(east.y - c.y);
    if (!std::isfinite(rx) || !std::isfinite(ry)) rx = ry = 0.0f;
    rx = std::max(rx, kMinTargetMark / 2.0f);
    ry = std::max(ry, kMinTargetMark / 2.0f);
    std::vector<PagePoint> points;
    for (int k = 0; k <= kCirclePoints; ++k) {
        const double a = 2.0 * std::numbers::pi * (k % kCirclePoints) / kCirclePoints;
        points.push_back({c.x + rx * static_cast<float>(std::cos(a)), c.y + ry * static_cast<float>(std::sin(a))});
    }
    return points;
}

bool clip_to_frame(PagePoint& a, PagePoint& b, const qpl::MapFrame& f) {
    float t0 = 0.0f, t1 = 1.0f;
    const float dx = b.x - a.x, dy = b.y - a.y;
    if (!frame_span(a.x, a.y, dx, dy, f, t0, t1)) return false;
    const PagePoint from = a;
    a = {from.x + t0 * dx, from.y + t0 * dy};
    b = {from.x + t1 * dx, from.y + t1 * dy};
    return true;
}

std::vector<std::pair<PagePoint, PagePoint>> frame_dashes(PagePoint a, PagePoint b, const qpl::MapFrame& f) {
    std::vector<std::pair<PagePoint, PagePoint>> dashes;
    // In double: a leg may run for thousands of inches off the page, and
    // its dashes must fall where stepping from a would put them.
    const double ax = a.x, ay = a.y, dx = static_cast<double>(b.x) - ax, dy = static_cast<double>(b.y) - ay;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0) || !std::isfinite(length)) return dashes;
    double t0 = 0.0, t1 = 1.0;
    if (!frame_span(ax, ay, dx, dy, f, t0, t1)) return dashes;
    // The dashes start every period from a; only those that reach into
    // from..to, the part inside the frame, are made.
    const double period = static_cast<double>(kDash + kGap), from = t0 * length, to = t1 * length;
    const double first = from - std::fmod(from, period);
    const auto count = static_cast<long>(std::ceil((to - first) / period));
    const auto at = [&](double s) {
        return PagePoint{static_cast<float>(ax + dx * s / length), static_cast<float>(ay + dy * s / length)};
    };
    for (long k = 0; k < count; ++k) {
        const double start = first + static_cast<double>(k) * period;
        const double end = std::min({start + static_cast<double>(kDash), length, to});
        if (end > std::max(start, from)) dashes.emplace_back(at(std::max(start, from)), at(end));
    }
    return dashes;
}

void draw_targets(qpl::Plot& plot, const Route& route, std::size_t active, const qpl::MapFrame& frame,
                  const MapLimits& limits) {
    plot.color(0);
    plot.linwid(kRouteWidth);
    for (const Target& t : route.targets) {
        const Target& to = route.targets[t.next];
        if (&to != &t) dashed(plot, target_point(t, frame, limits), target_point(to, frame, limits), frame);
    }
    for (std::size_t i = 0; i < route.targets.size(); ++i) {
        if (i == active) continue;
        polyline(plot, target_circle(route.targets[i], frame, limits), frame);
    }
    for (const Target& t : route.targets) {
        const std::vector<PagePoint> circle = target_circle(t, frame, limits);
        const PagePoint c = target_point(t, frame, limits);
        if (!inside(c, frame)) continue;
        // Right of the circle, its middle on the circle's.
        qpl::letter(plot, circle.front().x + kNameGap, c.y - kNameHeight / 2.0f, kNameHeight, 0.0f,
                    qpl::plain_text(t.name));
    }
    if (active < route.targets.size()) {
        plot.color(kActiveTargetColour);
        plot.linwid(kActiveWidth);
        polyline(plot, target_circle(route.targets[active], frame, limits), frame);
        plot.color(0);
        plot.linwid(kRouteWidth);
    }
}

}  // namespace track
