// What --annotate adds to a picture of the map: a title line above it
// (the mission, its dives, when the newest dive ended) and a ring at the
// newest position, so that a picture passed on says what it shows and when.
#pragma once

#include <string_view>

#include "qpl/devices/page.h"
#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "track/map/us2in.h"

namespace track {

// Inches: the title's height, and the newest position's ring radius.
inline constexpr float kTitleHeight = 0.14f;
inline constexpr float kNewestRing = 0.07f;

// Where the title starts: over the frame's left edge, above the caption,
// and below the page's top edge whatever the frame.
PagePoint title_origin(const qpl::MapFrame& frame, qpl::Orientation orient);

// Draws the title (plain text: printable ASCII, anything else "?"; moved
// left, or made smaller, to stay on the page) and,
// where newest is given, the ring round it; leaves colour 0.
void draw_annotation(qpl::Plot& plot, const qpl::MapFrame& frame, qpl::Orientation orient, std::string_view title,
                     const PagePoint* newest);

}  // namespace track
