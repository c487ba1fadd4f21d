// Cells of a picture held in memory (device.h: stored_cells).
#include <algorithm>
#include <utility>

#include "qpl/devices/device.h"

namespace qpl {

namespace {

class StoredCells final : public CellRows {
public:
    StoredCells(int columns, std::vector<std::uint8_t> cells)
        : columns_(columns > 0 ? static_cast<std::size_t>(columns) : 0), cells_(std::move(cells)) {}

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
};

}  // namespace

std::shared_ptr<const CellRows> stored_cells(int columns, std::vector<std::uint8_t> cells) {
    return std::make_shared<StoredCells>(columns, std::move(cells));
}

}  // namespace qpl
