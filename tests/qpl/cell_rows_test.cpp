// Cells of a picture: rows packed into 1, 2, 4 or 8 bits a value as PNG
// and PDF pictures store them, and cells held in memory read a piece of a
// row at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "qpl/devices/device.h"

namespace {

// What a packed row must hold: value k at bits (8 - bits * (k % per byte + 1))
// of byte k / per byte, the rest of the last byte clear.
std::vector<unsigned char> packed_slowly(const std::vector<std::uint8_t>& values, int bits) {
    const std::size_t per_byte = static_cast<std::size_t>(8 / bits);
    std::vector<unsigned char> out((values.size() * static_cast<std::size_t>(bits) + 7) / 8, 0);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const unsigned v = values[k] & ((1u << bits) - 1u);
        out[k / per_byte] |=
            static_cast<unsigned char>(v << (8 - bits * static_cast<int>(k % per_byte + 1)));
    }
    return out;
}

TEST(PackRow, EveryDepthAndEveryLengthOfRow) {
    std::mt19937 rnd(11);
    for (const int bits : {1, 2, 4, 8}) {
        for (std::size_t n = 0; n <= 40; ++n) {
            std::vector<std::uint8_t> values(n);
            for (std::uint8_t& v : values) v = static_cast<std::uint8_t>(rnd() % (1u << bits));
            const std::vector<unsigned char> want = packed_slowly(values, bits);
            // A byte past the row's end stays as it was.
            std::vector<unsigned char> out(want.size() + 1, 0xa5);
            qpl::pack_row(values, bits, out.data());
            EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end() - 1), want)
                << bits << " bits, " << n;
            EXPECT_EQ(out.back(), 0xa5) << bits << " bits, " << n;
        }
    }
}

TEST(PackRow, AValueTooLargeKeepsToItsOwnBits) {
    const std::vector<std::uint8_t> values{7, 0, 0, 0, 0, 0, 0, 0};
    unsigned char out[2] = {};
    qpl::pack_row(values, 2, out);
    EXPECT_EQ(out[0], 0xc0);  // 7 & 3 in the first value's place
    EXPECT_EQ(out[1], 0x00);
    qpl::pack_row(values, 1, out);
    EXPECT_EQ(out[0], 0x80);
}

TEST(StoredCells, PiecesOfRowsAndZeroBeyondThem) {
    const auto cells = qpl::stored_cells(3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(cells->largest(), 6);
    const struct {
        int r, c0;
        std::size_t n;
        std::vector<std::uint8_t> want;
    } cases[] = {
        {0, 0, 3, {1, 2, 3}}, {1, 1, 2, {5, 6}}, {1, 2, 3, {6, 0, 0}},  // past the row's end
        {2, 0, 3, {0, 0, 0}},                                           // past the last row
        {-1, 0, 2, {0, 0}},   {0, 3, 1, {0}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out(c.n, 9);
        cells->row(c.r, c.c0, out);
        EXPECT_EQ(out, c.want) << "row " << c.r << " from " << c.c0;
    }
    EXPECT_EQ(qpl::stored_cells(2, {})->largest(), 0);
}

}  // namespace
