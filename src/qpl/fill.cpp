/*
 * Turns filled shapes from page inches into frame coordinates and hands them to the current
 * device: a polygon as its vertices, a picture of cells as an origin and two steps. shaderect goes
 * through shade, and so shares its limit and its buffers.
 */
#include "qpl/fill.h"

#include <array>

#include "miscli/error.h"
#include "qpl/plot.h"

namespace qpl {

void Plot::shade(std::span<const float> x, std::span<const float> y) {
    const std::size_t n = x.size() < y.size() ? x.size() : y.size();
    // 2000 points still pass and 2001 do not. The test comes before the buffers are written, and
    // the plot is closed before the error leaves.
    if (n > static_cast<std::size_t>(MXPQ)) {
        plclosnow();
        throw miscli::Error(miscli::Failure::shade_points, {}, std::to_string(static_cast<long long>(n)));
    }
    for (std::size_t i = 0; i < n; ++i) {
        const FramePoint f = page_to_frame(x[i], y[i]);
        fill_x_[i] = f.xs;
        fill_y_[i] = f.ys;
    }
    // Views of the plot's own buffers, which the next shade overwrites.
    const std::span<const float> fx(fill_x_.data(), n);
    const std::span<const float> fy(fill_y_.data(), n);
    current_device().fill(fx, fy);
}

void Plot::shaderect(float x1, float y1, float x2, float y2) {
    const std::array<float, 4> x{x1, x1, x2, x2};
    // The corners go round the outline; taken crosswise they would make a bow tie.
    const std::array<float, 4> y{y1, y2, y2, y1};
    shade(x, y);
}

double Plot::picture_rectangles_per_cell() { return current_device().picture_rectangles_per_cell(); }

bool Plot::shade_cells(const CellPicture& p) {
    const bool landscape = is_landscape(devcom.orient);
    const FramePoint origin = page_to_frame(p.x0, p.y0);
    // Steps are differences and not positions, so they do not go through page_to_frame.
    const PlanePoint<float> column = page_step_to_frame(landscape, p.cell_w, 0.0f);
    const PlanePoint<float> row = page_step_to_frame(landscape, 0.0f, p.cell_h);
    const FramePoint c1 = page_to_frame(p.clip_x1, p.clip_y1);
    const FramePoint c2 = page_to_frame(p.clip_x2, p.clip_y2);
    const CellImage image{{p}, origin.xs, origin.ys, column.x, column.y, row.x, row.y,
                          c1.xs, c1.ys, c2.xs, c2.ys};
    return current_device().cell_image(image);
}

}  // namespace qpl
