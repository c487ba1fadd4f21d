#include "miscli/large_block.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace miscli {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

void* allocate_large_bytes(std::size_t bytes) {
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* p = std::aligned_alloc(kLargePage, rounded == 0 ? kLargePage : rounded);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only a hint: where large pages are not to be had, nothing changes.
    ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void LargeBlockFree::operator()(void* p) const { std::free(p); }

}  // namespace miscli
