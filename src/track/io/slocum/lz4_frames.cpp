#include "track/io/slocum/lz4_frames.h"

#include <lz4.h>

#include <string>

#include "miscli/error.h"

namespace track::slocum {

namespace {

std::size_t frame_length(std::span<const unsigned char> in, std::size_t at) {
    return static_cast<std::size_t>(in[at]) << 8 | in[at + 1];
}

}  // namespace

bool inflate(std::string_view name, std::span<const unsigned char> in, std::vector<unsigned char>& out) {
    std::size_t at = 0;
    long frame = 0;
    while (at < in.size()) {
        ++frame;
        if (in.size() - at < 2) return false;
        const std::size_t n = frame_length(in, at);
        if (in.size() - at - 2 < n) return false;
        const std::size_t used = out.size();
        out.resize(used + kMaxFrameBytes);
        const int got = n == 0 ? -1
                               : LZ4_decompress_safe(reinterpret_cast<const char*>(in.data() + at + 2),
                                                     reinterpret_cast<char*>(out.data() + used), static_cast<int>(n),
                                                     static_cast<int>(kMaxFrameBytes));
        if (got <= 0) {
            out.resize(used);
            throw miscli::Error(miscli::Failure::unreadable, std::string(name),
                                "LZ4 block " + std::to_string(frame) + " (byte " + std::to_string(at) +
                                    ") does not decompress");
        }
        out.resize(used + static_cast<std::size_t>(got));
        at += 2 + n;
    }
    return true;
}

std::vector<unsigned char> inflate_head(std::span<const unsigned char> in, std::size_t n) {
    if (in.size() < 2) return {};
    const std::size_t len = frame_length(in, 0);
    if (len == 0 || in.size() - 2 < len) return {};
    std::vector<unsigned char> out(n);
    // The whole block is given, so decoding stops at n bytes or the
    // block's end, whichever comes first.
    const int got = LZ4_decompress_safe_partial(reinterpret_cast<const char*>(in.data() + 2),
                                                reinterpret_cast<char*>(out.data()), static_cast<int>(len),
                                                static_cast<int>(n), static_cast<int>(n));
    if (got <= 0) return {};
    out.resize(static_cast<std::size_t>(got));
    return out;
}

}  // namespace track::slocum
