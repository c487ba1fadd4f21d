// The bathymetry grid: 3000 x 3000 depths stored column by column (cell
// (i, j), 1-based, at (i - 1) + 3000 * (j - 1)), allocated once per run.
#pragma once

#include <cstddef>

#include "miscli/large_block.h"

namespace track {

inline constexpr int MXGRID = 3000;

struct BathyGrid {
    // Not initialised; in large pages where the system has them (a full grid
    // is then faulted in a few dozen steps instead of nine thousand).
    miscli::LargeBlock<float> z = miscli::allocate_large<float>(static_cast<std::size_t>(MXGRID) * MXGRID);
    int nx = 0, ny = 0;
    float lon0 = 0.0f, lat0 = 0.0f, dlon = 0.0f, dlat = 0.0f, zval = 0.0f;

    float& at(int i, int j) {  // 1-based column i, row j
        return z[index(i, j)];
    }
    float at(int i, int j) const { return z[index(i, j)]; }

    static std::size_t index(int i, int j) {
        return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(MXGRID) * static_cast<std::size_t>(j - 1);
    }
};

}  // namespace track
