// The compressed twins of Slocum segment files and sensor caches (*.scd,
// *.dcd, ..., *.ccc): a run of frames, each a 2-byte big-endian length N
// and N bytes of one raw LZ4 block; decompressed (by liblz4) and joined
// they are the plain file.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace track::slocum {

// What one frame decompresses to as the gliders write them, and the most
// this reader takes.
inline constexpr std::size_t kGliderFrameBytes = 32768;
inline constexpr std::size_t kMaxFrameBytes = 65536;

// The frames of compressed bytes, decompressed in turn. A frame that is
// not a good LZ4 block throws miscli::Error(Failure::unreadable) naming
// the file, the frame and its byte.
class Frames {
public:
    Frames(std::string_view name, std::span<const unsigned char> in) : name_(name), in_(in) {}
    // Decompresses frames onto the end of out until it holds `target`
    // bytes or the frames end.
    void append(std::vector<unsigned char>& out, std::size_t target);
    // No frame is left; cut: the last one runs past the end of the bytes.
    bool done() const { return at_ >= in_.size() || cut(); }
    bool cut() const;
    // Frames whole in the bytes, counted from the next.
    std::size_t count() const;

private:
    std::string name_;
    std::span<const unsigned char> in_;
    std::size_t at_ = 0;
    long frame_ = 0;
};

// Decompresses every whole frame of `in` onto the end of out. Returns
// false when the last frame is cut short: the frames before it are there.
bool inflate(std::string_view name, std::span<const unsigned char> in, std::vector<unsigned char>& out);

// Up to n bytes of the start of the plain file, from the first frame; empty
// when the bytes do not start with a whole frame that decompresses.
std::vector<unsigned char> inflate_head(std::span<const unsigned char> in, std::size_t n);

}  // namespace track::slocum
