/*
 * Walks a run of length-prefixed LZ4 blocks and joins what they decompress to. Frames keeps the
 * place in the input, which append moves on one whole frame at a time, while cut and count look
 * ahead from that place. inflate runs a Frames to its end; inflate_head decodes the first block
 * alone and answers trouble with an empty vector instead of a throw.
 */
#include "track/io/slocum/lz4_frames.h"

#include <lz4.h>

#include "miscli/error.h"

namespace track::slocum {

namespace {

std::size_t frame_length(std::span<const unsigned char> in, std::size_t at) {
    return static_cast<std::size_t>(in[at]) << 8 | in[at + 1];
}

}  // namespace

bool Frames::cut() const {
    // Input that ends exactly behind a frame is not cut; one stray byte is, and so is a length of
    // 100 with 99 bytes after it.
    return at_ < in_.size() && (in_.size() - at_ < 2 || in_.size() - at_ - 2 < frame_length(in_, at_));
}

std::size_t Frames::count() const {
    std::size_t n = 0;
    // The size is tested before frame_length, which reads two bytes unchecked. at steps over whole
    // frames alone, so the unsigned subtraction cannot wrap.
    for (std::size_t at = at_; in_.size() - at >= 2 && in_.size() - at - 2 >= frame_length(in_, at);
         at += 2 + frame_length(in_, at))
        ++n;
    return n;
}

void Frames::append(std::vector<unsigned char>& out, std::size_t target) {
    std::size_t used = out.size();
    while (used < target && !done()) {
        ++frame_;
        const std::size_t n = frame_length(in_, at_);
        // Each block is given kMaxFrameBytes of room behind used; the added half of the size keeps
        // regrowths few on long runs.
        if (out.size() - used < kMaxFrameBytes) out.resize(used + kMaxFrameBytes + out.size() / 2);
        const int got = n == 0 ? -1
                               : LZ4_decompress_safe(reinterpret_cast<const char*>(in_.data() + at_ + 2),
                                                     reinterpret_cast<char*>(out.data() + used), static_cast<int>(n),
                                                     static_cast<int>(kMaxFrameBytes));
        if (got <= 0) {
            out.resize(used);
            throw miscli::Error(miscli::Failure::unreadable, name_,
                                "LZ4 block " + std::to_string(frame_) + " (byte " + std::to_string(at_) +
                                    ") does not decompress");
        }
        used += static_cast<std::size_t>(got);
        at_ += 2 + n;
    }
    out.resize(used);
}

bool inflate(std::string_view name, std::span<const unsigned char> in, std::vector<unsigned char>& out) {
    Frames frames(name, in);
    // Room for the frames as the gliders write them made at once: growing
    // the output frame by frame would copy it again and again.
    out.reserve(out.size() + frames.count() * kGliderFrameBytes + kMaxFrameBytes);
    frames.append(out, static_cast<std::size_t>(-1));
    return !frames.cut();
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
