// What the fuzz targets share: the input as a memory stream, and the input
// cut into the small choices (sizes, counts, numbers) that drive a call.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fuzz {

// A read-only stream over bytes; nothing is copied.
class MemFile {
public:
    explicit MemFile(std::string_view bytes)
        : f_(fmemopen(bytes.empty() ? empty_ : const_cast<char*>(bytes.data()), bytes.size(), "rb")) {
        if (!f_) std::abort();
        // Unbuffered: the readers keep buffers of their own, and a stdio
        // buffer per input would only churn the allocator.
        std::setvbuf(f_, nullptr, _IONBF, 0);
    }
    ~MemFile() { std::fclose(f_); }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    std::FILE* get() const { return f_; }

private:
    char empty_[1] = {};
    std::FILE* f_;
};

// Takes choices from the front of the input; an exhausted input gives zeros.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

    unsigned byte() {
        if (rest_.empty()) return 0;
        const auto b = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    // Mostly plain values (multiples of 1/16 in -8..8), now and then any
    // bit pattern at all: infinities, NaNs, huge and tiny numbers.
    float real() {
        const unsigned b = byte();
        if (b < 240) return static_cast<float>(static_cast<int>(b) - 120) / 16.0f;
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | byte();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A piece of at most 255 bytes, its length taken first.
    std::string_view text() {
        const std::size_t n = std::min<std::size_t>(byte(), rest_.size());
        const std::string_view t = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return t;
    }
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// A broken promise of the code under test: abort so the fuzzer keeps the input.
inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

// The readers echo titles and notices on standard output; in a run of
// millions of inputs that is only noise.
inline void silence_stdout() {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

}  // namespace fuzz
