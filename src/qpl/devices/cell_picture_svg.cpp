/*
 * Turns pictures of cells into cairo surfaces that kept_ owns until clear. One way encodes the
 * cells and attaches the bytes to a surface as MIME data; the other writes a 32-bit pixel for each
 * cell. The returned pointer is borrowed: a caller that destroys it without taking its own
 * reference would upset the count.
 */
#include "qpl/devices/cell_picture_svg.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qpl/devices/png_writer.h"

namespace qpl {

cairo_surface_t* SvgCellPictures::png(const CellImage& im,
                                      const std::array<std::uint32_t, 256>& colours) {
    std::string png;
    const std::string err = write_indexed_png(
        *im.cells, im.columns, im.rows, colours, [&png](const unsigned char* d, std::size_t size) {
            png.append(reinterpret_cast<const char*>(d), size);
            return true;
        });
    if (!err.empty()) return nullptr;
    // The bytes must outlive the local string, and cairo releases them with std::free, so they
    // come from malloc.
    void* copy = std::malloc(png.size());
    if (!copy) return nullptr;
    std::memcpy(copy, png.data(), png.size());
    // The block stays empty, as this surface allocates its own pixels.
    kept_.emplace_back(miscli::LargeBlock<unsigned char>());
    Picture& pic = kept_.back();
    pic.surface = cairo_image_surface_create(CAIRO_FORMAT_A1, im.columns, im.rows);
    if (cairo_surface_status(pic.surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_mime_data(pic.surface, CAIRO_MIME_TYPE_PNG,
                                    static_cast<unsigned char*>(copy), png.size(), std::free,
                                    copy) != CAIRO_STATUS_SUCCESS) {
        // Cairo has not taken the copy on either failure, so it is freed here; pop_back destroys
        // the surface through ~Picture.
        std::free(copy);
        kept_.pop_back();
        return nullptr;
    }
    return pic.surface;
}

CairoMade<cairo_surface_t> SvgCellPictures::full(const CellImage& im,
                                                 const std::array<std::uint32_t, 256>& colours) {
    const int stride_bytes = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, im.columns);
    if (stride_bytes <= 0) return {nullptr, CAIRO_STATUS_INVALID_SIZE};
    const auto stride = static_cast<std::size_t>(stride_bytes);
    const auto columns = static_cast<std::size_t>(im.columns);
    // The entry owns the pixels before a surface points at them; ~Picture destroys the surface
    // first, and the block goes after it.
    kept_.emplace_back(
        miscli::allocate_large<unsigned char>(stride * static_cast<std::size_t>(im.rows)));
    Picture& pic = kept_.back();
    unsigned char* data = pic.pixels.get();
    pic.surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, im.columns, im.rows,
                                                      stride_bytes);
    if (const cairo_status_t st = cairo_surface_status(pic.surface); st != CAIRO_STATUS_SUCCESS)
        return {nullptr, st};
    std::vector<std::uint8_t> in(columns);
    for (std::size_t r = 0; r < static_cast<std::size_t>(im.rows); ++r) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + r * stride);
        im.cells->row(static_cast<int>(r), 0, in);
        for (std::size_t c = 0; c < columns; ++c) out[c] = colours[in[c]];
    }
    // The pixels were written directly, so cairo has to be told that they changed.
    cairo_surface_mark_dirty(pic.surface);
    return {pic.surface, CAIRO_STATUS_SUCCESS};
}

}  // namespace qpl
