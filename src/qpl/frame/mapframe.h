// Map sizing (frame and page orientation from the extent) and the
// latitude/longitude frame with its bands, ticks and labels.
#pragma once

namespace qpl {

struct MapFrame {
    float x1in, x2in, y1in, y2in;  // left, right, bottom, top, inches
};

// Smallest side of the extent, in degrees of latitude (the longitude side
// after its cosine), that map_size works with.
inline constexpr float kMinMapSide = 0.001f;

// Sizes the frame for the extent; orient is 'X', 'Y' or anything else
// (choose), and on return holds 'X' or 'Y'. A side shorter than kMinMapSide
// (zero width or height, reversed limits, a map at a pole) counts as
// kMinMapSide.
MapFrame map_size(float lonmin, float lonmax, float latmin, float latmax, char& orient);

// Draws the latitude/longitude frame of the map: banded edges, ticks and
// degree/minute labels.
void map_axes(float lonmin, float lonmax, float latmin, float latmax,
              float x1in, float x2in, float y1in, float y2in);

}  // namespace qpl
