#include "qpl/devices/cell_picture_raster.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace qpl {

namespace {

// The pixels the picture takes: w x h from (x0, y0), those the clip
// touches.
struct PixelBox {
    int x0 = 0, y0 = 0, w = 0, h = 0;
};

// The box of cr's clip in device pixels, empty when the cells do not map
// onto them (to_cells could not be had).
PixelBox clip_pixels(cairo_t* cr, bool invertible) {
    double cx1 = 0.0, cy1 = 0.0, cx2 = 0.0, cy2 = 0.0;
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    PixelBox box;
    box.x0 = static_cast<int>(std::floor(cx1));
    box.y0 = static_cast<int>(std::floor(cy1));
    const int w = invertible ? static_cast<int>(std::ceil(cx2)) - box.x0 : 0;
    const int h = invertible ? static_cast<int>(std::ceil(cy2)) - box.y0 : 0;
    box.w = w > 0 ? w : 0;
    box.h = h > 0 ? h : 0;
    return box;
}

// Paints each pixel of box on img (an ARGB surface of its size) the colour
// of the cell under its centre; to_cells takes device pixels to cells.
void sample_cells(const CellImage& im, const std::array<std::uint32_t, 256>& colours,
                  const cairo_matrix_t& to_cells, PixelBox box, cairo_surface_t* img) {
    unsigned char* data = cairo_image_surface_get_data(img);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(img));
    const auto columns = static_cast<double>(im.columns), rows = static_cast<double>(im.rows);
    // A pixel row along a cell row (the page upright) reads that row
    // once; across the rows (the page turned), a cell at a time.
    const bool along_rows = to_cells.yx == 0.0;
    std::vector<std::uint8_t> cells(along_rows ? static_cast<std::size_t>(im.columns) : 1);
    int cells_row = -1;
    for (int y = 0; y < box.h; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        // The centre of the row's first pixel in cells, and the step
        // to the next pixel.
        double u = box.x0 + 0.5, v = box.y0 + y + 0.5;
        cairo_matrix_transform_point(&to_cells, &u, &v);
        for (int x = 0; x < box.w; ++x, u += to_cells.xx, v += to_cells.yx) {
            if (!(u >= 0.0 && v >= 0.0 && u < columns && v < rows)) continue;
            // Whole parts of numbers not below 0: the cell (a call of
            // floor for each would cost more than all the rest).
            const auto c = static_cast<int>(u), r = static_cast<int>(v);
            std::uint8_t cell = 0;
            if (along_rows) {
                if (r != cells_row) {
                    im.cells->row(r, 0, cells);
                    cells_row = r;
                }
                cell = cells[static_cast<std::size_t>(c)];
            } else {
                im.cells->row(r, c, cells);
                cell = cells[0];
            }
            out[x] = 0xff000000u | colours[cell];
        }
    }
    cairo_surface_mark_dirty(img);
}

}  // namespace

CairoMade<cairo_pattern_t> sampled_picture(cairo_t* cr, const CellImage& im,
                                           const std::array<std::uint32_t, 256>& colours) {
    cairo_matrix_t to_cells;
    cairo_get_matrix(cr, &to_cells);
    const bool invertible = cairo_matrix_invert(&to_cells) == CAIRO_STATUS_SUCCESS;
    cairo_identity_matrix(cr);
    const PixelBox box = clip_pixels(cr, invertible);
    cairo_surface_t* img = large_image(CAIRO_FORMAT_ARGB32, box.w, box.h);
    if (const cairo_status_t st = cairo_surface_status(img); st != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        return {nullptr, st};
    }
    sample_cells(im, colours, to_cells, box, img);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(img);
    cairo_surface_destroy(img);
    cairo_matrix_t at;
    cairo_matrix_init_translate(&at, -box.x0, -box.y0);
    cairo_pattern_set_matrix(p, &at);
    return {p, CAIRO_STATUS_SUCCESS};
}

}  // namespace qpl
