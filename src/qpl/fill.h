// Polygon fill in the current colour, and pictures of cells for the
// devices that paint them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "qpl/devices/device.h"

namespace qpl {

inline constexpr int MXPQ = 2000;

// Fills the polygon of the vertices (x[i], y[i]), page inches; x and y have
// the same length. More than MXPQ vertices end the plot and the program.
void shade(std::span<const float> x, std::span<const float> y);
// Fills the axis-parallel rectangle between two opposite corners.
void shaderect(float x1, float y1, float x2, float y2);

// A picture of cells on the page, rows and columns along its axes: one
// byte per cell, a colour index of palette.
struct CellPicture {
    int columns = 0;
    int rows = 0;
    // Read until the plot ends (CellRows); row 0 at (x0, y0).
    std::shared_ptr<const CellRows> cells;
    Palette palette = Palette::gry;
    // Page inches: the outer corner of cell (0, 0), and the step to the
    // next column (along x) and to the next row (along y), either sign.
    float x0 = 0.0f, y0 = 0.0f;
    float cell_w = 0.0f, cell_h = 0.0f;
    // Two opposite corners of the rectangle it is shown in.
    float clip_x1 = 0.0f, clip_y1 = 0.0f, clip_x2 = 0.0f, clip_y2 = 0.0f;
};

// From how many rectangles per cell on the device of the open plot would
// rather paint a picture of the cells than the rectangles (Device::
// picture_rectangles_per_cell); infinity when it takes no pictures, and a
// caller draws the cells with shade and need not build a picture.
double picture_rectangles_per_cell();
// Paints the picture on the device of the open plot, the current colour
// unchanged. Returns false, having drawn nothing, when the device takes
// no pictures.
bool shade_cells(const CellPicture& picture);

}  // namespace qpl
