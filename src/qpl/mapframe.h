// Map sizing (frame and page orientation from the extent) and the
// latitude/longitude frame with its bands, ticks and labels.
#pragma once

namespace qpl {

struct MapFrame {
    float x1in, x2in, y1in, y2in;  // left, right, bottom, top, inches
};

// Sizes the frame for the extent; orient is 'X', 'Y' or anything else
// (choose), and on return holds 'X' or 'Y'.
MapFrame map_size(float lonmin, float lonmax, float latmin, float latmax, char& orient);

void map_axes(float lonmin, float lonmax, float latmin, float latmax,
              float x1in, float x2in, float y1in, float y2in);

}  // namespace qpl
