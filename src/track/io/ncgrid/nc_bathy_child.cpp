#include "track/io/ncgrid/nc_bathy_child.h"

#include "track/io/ncgrid/nc_bathy.h"
#include "track/isolate/child.h"

namespace track {

namespace {

// A damaged file can also make the libraries loop for ever: the grid's
// child gets a few seconds to open the file (any sane file's header takes
// milliseconds) and then more by the size of its block, and the system
// stops it when that is spent.
constexpr double kOpenSeconds = 5.0;
constexpr double kReadSeconds = 10.0;
constexpr double kSecondsPerCell = 1e-6;  // far beyond inflating and converting a value

// The cells the block's reads go through: rows times the file columns
// they span.
double cells_read(const BlockPlan& p) {
    if (p.lon.src.empty()) return 0.0;
    const double span = static_cast<double>(p.lon.src.size()) * static_cast<double>(p.lon.stride);
    return static_cast<double>(p.lat.src.size()) * span;
}

}  // namespace

// The grid's result: its window, then nj rows of ni depths.
BathyWindow read_nc_isolated(const std::string& path, const MapLimits& limits, BathyGrid& grid) {
    // The libraries start once, here: a child would otherwise start them
    // again (look for their settings, set up HDF5) for every file.
    nc::initialize();
    BathyWindow w{};
    isolate::run_child(
        path, kOpenSeconds,
        [&]() -> isolate::Send {
            NcBathy b = open_nc_bathy(path);
            isolate::child_budget(kReadSeconds + kSecondsPerCell * cells_read(plan_block(b.grid, limits)));
            const BathyWindow got = read_nc_block(b, limits, grid);
            return [got, &grid](int fd) {
                bool ok = isolate::write_all(fd, &got, sizeof got);
                for (int k = 1; ok && k <= got.nj; ++k)
                    ok = isolate::write_all(fd, &grid.at(1, k),
                                   static_cast<std::size_t>(got.ni) * sizeof(float));
                return ok;
            };
        },
        [&](int fd) {
            bool ok = isolate::read_all(fd, &w, sizeof w) && w.ni >= 0 && w.ni <= MXGRID && w.nj >= 0 &&
                      w.nj <= MXGRID;
            for (int k = 1; ok && k <= w.nj; ++k)
                ok = isolate::read_all(fd, &grid.at(1, k), static_cast<std::size_t>(w.ni) * sizeof(float));
            return ok;
        });
    set_grid_geometry(grid, w);
    return w;
}

}  // namespace track
