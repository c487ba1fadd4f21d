// The picture of cells on a page drawn straight onto its pixels (PNG,
// WebP): sampled at those pixels, each the colour of the cell under its
// centre (nearest-neighbour sampling, as cairo's own), transparent where
// no cell is; so many pixels as the clip covers, however many cells there
// are.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>

#include "qpl/devices/cairo_pixels.h"
#include "qpl/devices/device.h"

namespace qpl {

// The picture as a pattern to paint on cr. Called with the clip set and
// cr's user space in cells (colours[v] the pixel of index v); sets the user
// space to the pixels. A status other than success when its pixels cannot
// be had.
CairoMade<cairo_pattern_t> sampled_picture(cairo_t* cr, const CellImage& im,
                                           const std::array<std::uint32_t, 256>& colours);

}  // namespace qpl
