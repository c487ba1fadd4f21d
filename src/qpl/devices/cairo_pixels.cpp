/*
 * Makes zero-filled image surfaces over separately allocated memory, and finds the 256 pixel
 * values cairo gives for a palette. The memory is attached to its surface as user data, so
 * destroying the surface frees it too. The colours are drawn on a scratch surface and read back,
 * so cairo does the rounding.
 */
#include "qpl/devices/cairo_pixels.h"

#include <cstddef>
#include <cstring>

#include "miscli/large_block.h"
#include "qpl/colour.h"
#include "qpl/devices/hundredths.h"

namespace qpl {

cairo_surface_t* large_image(cairo_format_t format, int w, int h) {
    const int stride = cairo_format_stride_for_width(format, w);
    // An unusable width gives a stride of -1, and cairo's own surface then reports it in its
    // status. A negative h would turn huge in the cast below.
    if (stride <= 0 || h <= 0) return cairo_image_surface_create(format, w, h);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(h);
    miscli::LargeBlock<unsigned char> pixels = miscli::allocate_large<unsigned char>(bytes);
    std::memset(pixels.get(), 0, bytes);
    cairo_surface_t* s = cairo_image_surface_create_for_data(pixels.get(), format, w, h, stride);
    static const cairo_user_data_key_t owner{};  // only its address is the key
    if (cairo_surface_set_user_data(s, &owner, pixels.get(), [](void* p) {
            miscli::LargeBlockFree{}(p);
        }) != CAIRO_STATUS_SUCCESS) {
        // pixels still owns the block here and frees it on return, after the surface using it is
        // gone.
        cairo_surface_destroy(s);
        return cairo_image_surface_create(format, w, h);
    }
    pixels.release();  // the surface frees them
    return s;
}

std::array<std::uint32_t, 256> pixel_colours(const Qplcolor* colours, Palette palette) {
    std::array<std::uint32_t, 256> out{};
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 256, 1);
    cairo_t* c = cairo_create(s);
    cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
    for (int v = 0; v < 256; ++v) {
        const PaperColour pc =
            colours ? paper_colour(*colours, palette, v) : PaperColour{0, 0.0f, 0.0f, 0.0f};
        cairo_set_source_rgb(c, as_written(pc.r), as_written(pc.g), as_written(pc.b));
        cairo_rectangle(c, v, 0.0, 1.0, 1.0);
        cairo_fill(c);
    }
    cairo_surface_flush(s);
    if (cairo_status(c) == CAIRO_STATUS_SUCCESS) {
        std::memcpy(out.data(), cairo_image_surface_get_data(s),
                    sizeof(std::uint32_t) * out.size());
        // The top byte of an RGB24 pixel is undefined, so it is cleared.
        for (std::uint32_t& p : out) p &= 0xffffffu;
    }
    cairo_destroy(c);
    cairo_surface_destroy(s);
    return out;
}

}  // namespace qpl
