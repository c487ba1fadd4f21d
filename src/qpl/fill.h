// Polygon fill in the current colour.
#pragma once

#include <span>

namespace qpl {

inline constexpr int MXPQ = 2000;

// Fills the polygon of the vertices (x[i], y[i]), page inches; x and y have
// the same length. More than MXPQ vertices end the plot and the program.
void shade(std::span<const float> x, std::span<const float> y);
// Fills the axis-parallel rectangle between two opposite corners.
void shaderect(float x1, float y1, float x2, float y2);

}  // namespace qpl
