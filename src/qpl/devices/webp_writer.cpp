/*
 * Copies a picture into libwebp's own pixel buffer, encodes it without loss and passes the
 * compressed bytes to the caller's put in pieces. WebPEncode calls write_out with the picture,
 * whose custom_ptr leads back to the Sink on write_webp's stack. The Sink remembers a refusal by
 * put, so that write_webp can tell it from an error of the encoder.
 */
#include "qpl/devices/webp_writer.h"

#include <webp/encode.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace qpl {

namespace {

// Borrows the caller's function by pointer, so it must not outlive the write_webp call that made
// it.
struct Sink {
    const std::function<bool(const unsigned char*, std::size_t)>* put;
    bool failed = false;
};

// Returning 0 makes libwebp give up the encoding. Once put has refused a piece it is not called
// again.
int write_out(const uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* sink = static_cast<Sink*>(picture->custom_ptr);
    if (sink->failed) return 0;
    if (!(*sink->put)(data, size)) sink->failed = true;
    return sink->failed ? 0 : 1;
}

std::string encoding_error(WebPEncodingError e) {
    switch (e) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return "picture too large for WebP";
        case VP8_ENC_ERROR_FILE_TOO_BIG:
            return "picture too large for WebP";
        default:
            return "WebP encoding failed";
    }
}

}  // namespace

// An empty result does not prove that the bytes were taken: it is also returned when put refused
// them, so the caller has to keep note of that itself.
std::string write_webp(const unsigned char* pixels, int width, int height, int stride,
                       const std::function<bool(const unsigned char*, std::size_t)>& put) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) return "WebP library version mismatch";
    config.lossless = 1;
    // Effort: method 0 with a low quality is several times faster than the
    // default and loses nothing (lossless); a map file stays small.
    config.method = 0;
    config.quality = 25.0f;
    config.thread_level = 0;
    if (!WebPValidateConfig(&config)) return "WebP configuration refused";

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return "WebP library version mismatch";
    // Has to be set before WebPPictureAlloc, which then allocates the argb buffer filled below and
    // not YUV planes.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    if (!WebPPictureAlloc(&picture)) return encoding_error(picture.error_code);
    // Releases the pixel buffer on each return from here on; the picture structure itself lives on
    // the stack.
    const std::unique_ptr<WebPPicture, void (*)(WebPPicture*)> owned(&picture, WebPPictureFree);
    // Cairo's rows hold 0x00RRGGBB words; WebP's ARGB words want an opaque
    // alpha.
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        // argb_stride counts pixels while stride counts bytes, so the two rows are stepped in
        // different units.
        uint32_t* out = picture.argb + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.argb_stride);
        for (int x = 0; x < width; ++x) {
            uint32_t word;
            // memcpy reads the word without requiring pixels to be aligned for it. A word
            // 0x00ff8000 is stored as 0xffff8000.
            std::memcpy(&word, row + 4 * static_cast<std::size_t>(x), sizeof word);
            out[x] = word | 0xff000000u;
        }
    }
    Sink sink{&put};
    picture.writer = write_out;
    picture.custom_ptr = &sink;
    if (!WebPEncode(&config, &picture)) {
        if (sink.failed) return "";  // the writer's own failure is reported by its owner
        return encoding_error(picture.error_code);
    }
    return "";
}

}  // namespace qpl
