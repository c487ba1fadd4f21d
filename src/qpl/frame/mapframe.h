// Map sizing (frame and page orientation from the extent) and the
// latitude/longitude frame with its bands, ticks and labels.
#pragma once

#include <optional>

#include "qpl/devices/page.h"

namespace qpl {

class Plot;

struct MapFrame {
    float x1in, x2in, y1in, y2in;  // left, right, bottom, top, inches
};

// Smallest side of the extent, in degrees of latitude (the longitude side
// after its cosine), that map_size works with.
inline constexpr float kMinMapSide = 0.001f;

// Sizes the frame for the extent; orient is the page's orientation, or
// none for the one the extent's shape chooses, and on return holds it. A
// side shorter than kMinMapSide (zero width or height, reversed limits, a
// map at a pole) counts as kMinMapSide.
MapFrame map_size(float lonmin, float lonmax, float latmin, float latmax, std::optional<Orientation>& orient);

// How the frame names its longitudes: as the map's degrees are (a map
// within -180..180), or by their place on the globe, for a map whose
// longitudes run on past 180: 181 is 179 W, and 180 is "180" and the
// degree sign, without a letter.
enum class LonNames { as_degrees, on_globe };

// Draws the latitude/longitude frame of the map: banded edges, ticks and
// degree/minute labels, on plot.
void map_axes(Plot& plot, float lonmin, float lonmax, float latmin, float latmax,
              float x1in, float x2in, float y1in, float y2in, LonNames names = LonNames::as_degrees);

}  // namespace qpl
