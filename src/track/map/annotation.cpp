#include "track/map/annotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "qpl/font/text.h"

namespace track {

namespace {

// The title above the caption line (drawn 0.2 inch over the frame), and
// at least this far inside the page's top and sides.
constexpr float kTitleAboveFrame = 0.45f;
constexpr float kTitleBelowTop = 0.25f;
constexpr int kRingPoints = 36;
constexpr int kRingWidth = 25;

}  // namespace

PagePoint title_origin(const qpl::MapFrame& frame, qpl::Orientation orient) {
    const float top = static_cast<float>(qpl::is_landscape(orient) ? qpl::kFrameHeight : qpl::kFrameWidth);
    return {frame.x1in, std::min(frame.y2in + kTitleAboveFrame, top - kTitleBelowTop)};
}

void draw_annotation(qpl::Plot& plot, const qpl::MapFrame& frame, qpl::Orientation orient, std::string_view title,
                     const PagePoint* newest) {
    plot.color(0);
    // Over the frame's left edge, moved left, and then made smaller, where
    // it would run off the page's right edge.
    const std::string text = qpl::plain_text(title);
    const float page_w = static_cast<float>(qpl::is_landscape(orient) ? qpl::kFrameWidth : qpl::kFrameHeight);
    const float room = page_w - 2.0f * kTitleBelowTop;
    PagePoint at = title_origin(frame, orient);
    float height = kTitleHeight;
    const float width = qpl::justy(plot, height, text)[2];
    if (width > room) {
        height *= room / width;
        at.x = kTitleBelowTop;
    } else if (at.x + width > page_w - kTitleBelowTop) {
        at.x = page_w - kTitleBelowTop - width;
    }
    qpl::letter(plot, at.x, at.y, height, 0.0f, text);
    if (!newest) return;
    plot.linwid(kRingWidth);
    for (int k = 0; k <= kRingPoints; ++k) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k % kRingPoints) / kRingPoints;
        plot.ploti(newest->x + kNewestRing * std::cos(a), newest->y + kNewestRing * std::sin(a), k == 0 ? 3 : 2);
    }
}

}  // namespace track
