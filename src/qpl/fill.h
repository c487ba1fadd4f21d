// What the fills of a plot context take (Plot::shade, Plot::shade_cells):
// the most vertices of a polygon, and a picture of cells for the devices
// that paint them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "qpl/devices/device.h"

namespace qpl {

inline constexpr int MXPQ = 2000;

// A picture of cells on the page, rows and columns along its axes; row 0
// of the cells at (x0, y0).
struct CellPicture : PictureCells {
    // Page inches: the outer corner of cell (0, 0), and the step to the
    // next column (along x) and to the next row (along y), either sign.
    float x0 = 0.0f, y0 = 0.0f;
    float cell_w = 0.0f, cell_h = 0.0f;
    // Two opposite corners of the rectangle it is shown in.
    float clip_x1 = 0.0f, clip_y1 = 0.0f, clip_x2 = 0.0f, clip_y2 = 0.0f;
};

}  // namespace qpl
