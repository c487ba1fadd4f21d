// The pictures of cells on an SVG page. Cairo's SVG writer reads a
// picture's pixels only when the page is written, so each picture is kept
// with the page until then: best as a PNG of its few colours (the writer
// puts PNG data into the file as it is), else as a surface of its cells, a
// pixel each.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "miscli/large_block.h"
#include "qpl/devices/cairo_pixels.h"
#include "qpl/devices/device.h"

namespace qpl {

class SvgCellPictures {
public:
    // The cells as a PNG of their few colours (colours[v] for index v),
    // attached to a surface of the picture's size. The writer takes the PNG
    // as it is and never reads the surface's own pixels, so a surface of
    // one bit a pixel does (it would encode an RGB PNG from a full surface,
    // several times the size and the time, and keep a copy of its pixels).
    // nullptr when the PNG cannot be made: the picture then goes as a full
    // surface.
    cairo_surface_t* png(const CellImage& im, const std::array<std::uint32_t, 256>& colours);

    // An image surface of the cells, a pixel each in its colour. Its pixels
    // lie in large pages where the system has them: the picture of a large
    // grid is tens of megabytes, touched once. A status other than success
    // when it cannot be made.
    CairoMade<cairo_surface_t> full(const CellImage& im,
                                    const std::array<std::uint32_t, 256>& colours);

    // The page is written or dropped: its pictures go.
    void clear() { kept_.clear(); }

private:
    // A picture's surface and the pixels it is drawn on, if its own.
    struct Picture {
        miscli::LargeBlock<unsigned char> pixels;
        cairo_surface_t* surface = nullptr;
        explicit Picture(miscli::LargeBlock<unsigned char> p) : pixels(std::move(p)) {}
        Picture(Picture&& o) noexcept
            : pixels(std::move(o.pixels)), surface(std::exchange(o.surface, nullptr)) {}
        Picture& operator=(Picture&&) = delete;
        ~Picture() {
            if (surface) cairo_surface_destroy(surface);
        }
    };
    std::vector<Picture> kept_;
};

}  // namespace qpl
