#include "track/map/arrow.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "qpl/plot.h"

namespace track {

namespace {

struct ArrowStyle {
    float head_side;   // inches
    float head_width;  // inches; with head_side gives the half-angle
    float shaft_half;  // inches
};

constexpr std::array<ArrowStyle, 3> kStyles{{
    {0.35f, 0.025f, 0.025f},
    {0.35f, 0.03f, 0.03f},
    {0.06f, 0.05f, 0.01f},
}};

float length(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

ArrowClip arrow_clip(qpl::Orientation orient) {
    return qpl::is_landscape(orient) ? ArrowClip{0.1f, 0.1f, 9.9f, 7.9f} : ArrowClip{0.1f, 0.1f, 7.9f, 9.9f};
}

bool arrow_kept(const ArrowClip& b, float x1, float y1, float x2, float y2) {
    auto inside_x = [&](float x) { return x >= b.x0 && x <= b.x1; };
    auto inside_y = [&](float y) { return y >= b.y0 && y <= b.y1; };
    if (!inside_x(x1) || !inside_x(x2) || !inside_y(y1) || !inside_y(y2)) return false;
    return !(length(x1, y1, x2, y2) < 0.001f);
}

void p_vect(qpl::Plot& plot, float x1, float y1, float x2, float y2, int style, const ArrowClip& box) {
    if (!arrow_kept(box, x1, y1, x2, y2)) return;

    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float len = length(x1, y1, x2, y2);
    const ArrowStyle& st = kStyles[static_cast<std::size_t>(std::clamp(style, 1, 3) - 1)];
    const float cx = dx / len;
    const float cy = dy / len;
    const float theta = std::atan2(dy, dx);
    const float h = std::min(st.head_side, len);
    const float phi = std::atan(st.head_width / st.head_side);

    const float rbx = x2 - h * std::cos(theta + phi);
    const float rby = y2 - h * std::sin(theta + phi);
    const float lbx = x2 - h * std::cos(theta - phi);
    const float lby = y2 - h * std::sin(theta - phi);

    if (len > st.head_side) {
        const float hbx = (rbx + lbx) / 2.0f;
        const float hby = (rby + lby) / 2.0f;
        const float sx = st.shaft_half * cy;  // to the right of the direction of travel
        const float sy = st.shaft_half * -cx;
        const std::array<float, 7> px{x1 + sx, hbx + sx, rbx, x2, lbx, hbx - sx, x1 - sx};
        const std::array<float, 7> py{y1 + sy, hby + sy, rby, y2, lby, hby - sy, y1 - sy};
        plot.shade(px, py);
    } else {
        const std::array<float, 3> px{rbx, x2, lbx};
        const std::array<float, 3> py{rby, y2, lby};
        plot.shade(px, py);
    }
}

}  // namespace track
