#include "track/grid.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace track {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kBytes = sizeof(float) * static_cast<std::size_t>(MXGRID) * MXGRID;
constexpr std::size_t kRounded = (kBytes + kLargePage - 1) / kLargePage * kLargePage;

}  // namespace

GridStorage allocate_grid_storage() {
    void* p = std::aligned_alloc(kLargePage, kRounded);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only a hint: where large pages are not to be had, nothing changes.
    ::madvise(p, kRounded, MADV_HUGEPAGE);
#endif
    return GridStorage(static_cast<float*>(p));
}

void GridStorageRelease::operator()(float* p) const { std::free(p); }

}  // namespace track
