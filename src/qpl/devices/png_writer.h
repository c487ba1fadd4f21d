// Encoding a picture as PNG, tuned for maps: large areas of one colour
// compress well with a quick setting, which keeps a picture per dive cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "qpl/devices/device.h"

namespace qpl {

// Writes the pixels (rows of 32-bit words 0x00RRGGBB, stride bytes apart)
// as an 8-bit RGB PNG through put, which returns false when it cannot take
// the bytes. Returns "" or what went wrong.
std::string write_png(const unsigned char* pixels, int width, int height, int stride,
                      const std::function<bool(const unsigned char*, std::size_t)>& put);

// Writes cells (one byte each, width a row, height rows, read a row at a
// time) as a PNG of indexed colours, byte value v in colour colours[v]
// (0x00RRGGBB): a palette of every value up to the largest the cells may
// have (CellRows::largest), packed into the fewest bits that hold it.
// Returns "" or what went wrong.
std::string write_indexed_png(const CellRows& cells, int width, int height,
                              std::span<const std::uint32_t, 256> colours,
                              const std::function<bool(const unsigned char*, std::size_t)>& put);

}  // namespace qpl
