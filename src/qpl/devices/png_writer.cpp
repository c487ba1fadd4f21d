#include "qpl/devices/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qpl {

namespace {

struct Sink {
    const std::function<bool(const unsigned char*, std::size_t)>* put;
    bool failed = false;
    char message[128] = {};
    std::jmp_buf jump;
};

extern "C" void on_error(png_structp png, png_const_charp msg) {
    auto* s = static_cast<Sink*>(png_get_error_ptr(png));
    std::strncpy(s->message, msg ? msg : "PNG encoding failed", sizeof s->message - 1);
    std::longjmp(s->jump, 1);
}

extern "C" void on_warning(png_structp, png_const_charp) {}

extern "C" void on_write(png_structp png, png_bytep data, png_size_t length) {
    auto* s = static_cast<Sink*>(png_get_io_ptr(png));
    if (!s->failed && !(*s->put)(data, length)) s->failed = true;
}

extern "C" void on_flush(png_structp) {}

// The rows in the order libpng takes them: red, green, blue bytes.
void to_rgb(const unsigned char* row, int width, unsigned char* out) {
    for (int x = 0; x < width; ++x) {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        out[3 * x] = static_cast<unsigned char>(v >> 16);
        out[3 * x + 1] = static_cast<unsigned char>(v >> 8);
        out[3 * x + 2] = static_cast<unsigned char>(v);
    }
}

// Kept apart from anything with a destructor: a libpng error jumps back
// into this frame.
bool encode(Sink& sink, const unsigned char* pixels, int width, int height, int stride, unsigned char* rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(sink.jump)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &sink, on_write, on_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A map is runs of a few colours: the "up" filter and a quick deflate
    // level give files within a few per cent of the slow defaults in a
    // fraction of their time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 2);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        to_rgb(pixels + static_cast<std::ptrdiff_t>(y) * stride, width, rgb);
        png_write_row(png, rgb);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The same for indexed colours: rows of cells read from their source and
// packed into depth bits each.
bool encode_indexed(Sink& sink, const CellRows& cells, int width, int height, const png_color* palette,
                    int entries, int depth, std::uint8_t* values, unsigned char* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(sink.jump)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &sink, on_write, on_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, entries);
    // Packed indexes gain nothing from filters; deflate finds the repeats.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 2);
    png_write_info(png, info);
    const std::span<std::uint8_t> in(values, static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        cells.row(y, 0, in);
        pack_row(in, depth, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string write_png(const unsigned char* pixels, int width, int height, int stride,
                      const std::function<bool(const unsigned char*, std::size_t)>& put) {
    Sink sink;
    sink.put = &put;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * 3);
    if (!encode(sink, pixels, width, height, stride, rgb.data()))
        return sink.message[0] ? sink.message : "PNG encoding failed";
    if (sink.failed) return "write error";
    return "";
}

std::string write_indexed_png(const CellRows& cells, int width, int height,
                              std::span<const std::uint32_t, 256> colours,
                              const std::function<bool(const unsigned char*, std::size_t)>& put) {
    if (width <= 0 || height <= 0) return "no cells to encode";
    // The palette: every value up to the largest the cells may have.
    const int largest = cells.largest();
    png_color palette[256];
    for (int v = 0; v <= largest; ++v) {
        const std::uint32_t c = colours[static_cast<std::size_t>(v)];
        palette[v] = {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)};
    }
    const int depth = bits_for(cells.largest());
    Sink sink;
    sink.put = &put;
    std::vector<std::uint8_t> values(static_cast<std::size_t>(width));
    std::vector<unsigned char> row((static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8);
    if (!encode_indexed(sink, cells, width, height, palette, largest + 1, depth, values.data(), row.data()))
        return sink.message[0] ? sink.message : "PNG encoding failed";
    if (sink.failed) return "write error";
    return "";
}

}  // namespace qpl
