// Cells of a picture held in memory (device.h: stored_cells).
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "qpl/devices/device.h"

namespace qpl {

namespace {

class StoredCells final : public CellRows {
public:
    StoredCells(int columns, std::vector<std::uint8_t> cells)
        : columns_(columns > 0 ? static_cast<std::size_t>(columns) : 0),
          cells_(std::move(cells)),
          largest_(cells_.empty() ? 0 : *std::max_element(cells_.begin(), cells_.end())) {}

    std::uint8_t largest() const override { return largest_; }

    void row(int r, int c0, std::span<std::uint8_t> out) const override {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        if (r < 0 || c0 < 0 || static_cast<std::size_t>(c0) >= columns_) return;
        const std::size_t start =
            static_cast<std::size_t>(r) * columns_ + static_cast<std::size_t>(c0);
        if (start >= cells_.size()) return;
        const std::size_t n =
            std::min({out.size(), columns_ - static_cast<std::size_t>(c0), cells_.size() - start});
        std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(start), n, out.begin());
    }

private:
    std::size_t columns_;
    std::vector<std::uint8_t> cells_;
    std::uint8_t largest_;
};

// One packed byte from the 8 / B values at in: the first in the highest
// bits.
template <int B>
unsigned char pack_byte(const std::uint8_t* in) {
    constexpr unsigned kMask = (1u << B) - 1u;  // a value too large spills into no neighbour
    if constexpr (std::endian::native == std::endian::little && (B == 1 || B == 2)) {
        // All at once: each value sits in a byte of a word, and one
        // multiplication moves every value to its place in the top byte
        // (the other products land below it, apart, so nothing carries).
        if constexpr (B == 1) {
            std::uint64_t x;
            std::memcpy(&x, in, 8);
            return static_cast<unsigned char>(((x & 0x0101010101010101u) * 0x8040201008040201u) >>
                                              56);
        } else {
            std::uint32_t x;
            std::memcpy(&x, in, 4);
            return static_cast<unsigned char>(((x & 0x03030303u) * 0x40100401u) >> 24);
        }
    } else {
        unsigned v = 0;
        for (int j = 0; j < 8 / B; ++j) v = (v << B) | (in[j] & kMask);
        return static_cast<unsigned char>(v);
    }
}

// pack_row for B bits a value (a picture's millions of cells pass through
// here).
template <int B>
void pack(std::span<const std::uint8_t> values, unsigned char* out) {
    constexpr std::size_t kPerByte = 8 / B;
    const std::uint8_t* in = values.data();
    const std::size_t n = values.size();
    std::size_t i = 0;
    for (; i + kPerByte <= n; i += kPerByte) *out++ = pack_byte<B>(in + i);
    if (i < n) {
        // The last byte from its values and zeros.
        std::uint8_t last[8] = {};
        std::copy(in + i, in + n, last);
        *out = pack_byte<B>(last);
    }
}

}  // namespace

void pack_row(std::span<const std::uint8_t> values, int bits, unsigned char* out) {
    switch (bits) {
        case 1:
            pack<1>(values, out);
            break;
        case 2:
            pack<2>(values, out);
            break;
        case 4:
            pack<4>(values, out);
            break;
        default:
            std::copy(values.begin(), values.end(), out);
            break;
    }
}

std::shared_ptr<const CellRows> stored_cells(int columns, std::vector<std::uint8_t> cells) {
    return std::make_shared<StoredCells>(columns, std::move(cells));
}

}  // namespace qpl
