// Pixels of the picture devices drawn with cairo, shared by the page and
// its pictures of cells: clear image surfaces whose pixels lie in large
// pages, and the very pixel a fill of each colour index gives.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>

#include "qpl/devices/device.h"

namespace qpl {

struct Qplcolor;

// What a step of painting a picture made: the cairo object, or the status
// that stopped it (the object then nullptr).
template <class T>
struct CairoMade {
    T* object = nullptr;
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
};

// A clear image surface whose pixels lie in large pages where the system
// has them, freed with it: a picture's megabytes are touched once, and
// page by page that costs more than drawing them. Its status says whether
// it could be made, as cairo_image_surface_create's does.
cairo_surface_t* large_image(cairo_format_t format, int w, int h);

// The pixel (0x00RRGGBB) that a fill in each colour index of palette gives
// on an image surface, as cairo turns the colour into one: an image painted
// with these shows the fills' very pixels. Without a colour table, black.
std::array<std::uint32_t, 256> pixel_colours(const Qplcolor* colours, Palette palette);

}  // namespace qpl
