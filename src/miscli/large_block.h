// Large fixed stores (the grid, the window's pixels): aligned and marked so
// that the system may back them with large pages, which makes touching them
// the first time far cheaper than page by page.
#pragma once

#include <cstddef>
#include <memory>

namespace miscli {

struct LargeBlockFree {
    void operator()(void* p) const;
};
template <class T>
using LargeBlock = std::unique_ptr<T[], LargeBlockFree>;

// bytes of uninitialised memory; throws std::bad_alloc when there is none.
void* allocate_large_bytes(std::size_t bytes);

template <class T>
LargeBlock<T> allocate_large(std::size_t count) {
    return LargeBlock<T>(static_cast<T*>(allocate_large_bytes(count * sizeof(T))));
}

}  // namespace miscli
