// The compressed twins of Slocum segment files and sensor caches (*.scd,
// *.dcd, ..., *.ccc): a run of frames, each a 2-byte big-endian length N
// and N bytes of one raw LZ4 block; decompressed (by liblz4) and joined
// they are the plain file.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace track::slocum {

// The most one frame may decompress to (the gliders write 32 KiB at most).
inline constexpr std::size_t kMaxFrameBytes = 65536;

// Decompresses every whole frame of `in` onto the end of out. Returns
// false when the last frame is cut short (its length runs past the end):
// the frames before it are there. A frame that is not a good LZ4 block
// throws miscli::Error(Failure::unreadable) naming `name`, the frame and
// its byte.
bool inflate(std::string_view name, std::span<const unsigned char> in, std::vector<unsigned char>& out);

// Up to n bytes of the start of the plain file, from the first frame; empty
// when the bytes do not start with a whole frame that decompresses.
std::vector<unsigned char> inflate_head(std::span<const unsigned char> in, std::size_t n);

}  // namespace track::slocum
