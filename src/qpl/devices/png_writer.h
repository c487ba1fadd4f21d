// Encoding a picture as PNG, tuned for maps: large areas of one colour
// compress well with a quick setting, which keeps a picture per dive cheap.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qpl {

// Writes the pixels (rows of 32-bit words 0x00RRGGBB, stride bytes apart)
// as an 8-bit RGB PNG through put, which returns false when it cannot take
// the bytes. Returns "" or what went wrong.
std::string write_png(const unsigned char* pixels, int width, int height, int stride,
                      const std::function<bool(const unsigned char*, std::size_t)>& put);

}  // namespace qpl
