// Encoding a picture as lossless WebP, the format dive-plot viewers of
// glider base stations prefer: the same pixels as the PNG, with a quick
// setting, as maps are large areas of few colours.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qpl {

// Writes the pixels (rows of 32-bit words 0x00RRGGBB, stride bytes apart)
// as a lossless WebP through put, which returns false when it cannot take
// the bytes. Returns "" or what went wrong.
std::string write_webp(const unsigned char* pixels, int width, int height, int stride,
                       const std::function<bool(const unsigned char*, std::size_t)>& put);

}  // namespace qpl
