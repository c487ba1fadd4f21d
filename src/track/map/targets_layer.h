// The pilot's route over the map: each target as a circle of its arrival
// radius with its name, the goto chain as a dashed line, and the target
// the glider steers for after the last drawn dive in a heavier line. Lines
// are cut at the map's frame; a name is written only for a target inside it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "track/map/us2in.h"
#include "track/model/map_limits.h"
#include "track/model/targets.h"

namespace track {

// Inches of the smallest circle drawn: a target whose radius is smaller
// on the map still shows as this mark.
inline constexpr float kMinTargetMark = 0.04f;
// The route's dashes and the gaps between them, inches.
inline constexpr float kDash = 0.08f, kGap = 0.05f;
// Points round a target's circle.
inline constexpr int kCirclePoints = 72;
// The colour of the active target (the map's table, overlay.h), and the
// widths of the route's lines and of the active circle, in 0.001 inch.
inline constexpr int kActiveTargetColour = 6;
inline constexpr int kRouteWidth = 10;
inline constexpr int kActiveWidth = 35;

// Where a target lies on the page: its longitude taken round the globe to
// the one nearest the map's middle (a map across 180 degrees runs past it).
PagePoint target_point(const Target& t, const qpl::MapFrame& frame, const MapLimits& limits);

// The circle of a target's radius on the page, closed (the last point is
// the first), kCirclePoints + 1 points; at least kMinTargetMark across.
std::vector<PagePoint> target_circle(const Target& t, const qpl::MapFrame& frame, const MapLimits& limits);

// The part of the segment a-b inside the frame, or false when none is.
bool clip_to_frame(PagePoint& a, PagePoint& b, const qpl::MapFrame& frame);

// The route's dashes along a-b (kDash long, kGap apart, the first
// starting at a) that lie inside the frame, each cut at its edge: only
// the part of the line inside the frame is stepped, so a leg across the
// globe costs what its visible part does, and each dash falls where it
// would on the whole leg.
std::vector<std::pair<PagePoint, PagePoint>> frame_dashes(PagePoint a, PagePoint b, const qpl::MapFrame& frame);

// Draws the route's targets, the dashed goto chain and the active target
// (route.targets[active]) on plot; leaves colour 0 and width kRouteWidth.
void draw_targets(qpl::Plot& plot, const Route& route, std::size_t active, const qpl::MapFrame& frame,
                  const MapLimits& limits);

}  // namespace track
