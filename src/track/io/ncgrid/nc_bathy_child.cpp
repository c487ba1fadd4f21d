#include "track/io/ncgrid/nc_bathy_child.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "track/io/ncgrid/nc_bathy.h"
#include "track/isolate/child.h"

namespace track {

namespace {

// A damaged file can also make the libraries loop for ever: the grid's
// read gets a few seconds to open the file (any sane file's header takes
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

static_assert(std::is_trivially_copyable_v<MapLimits>);

// In the reader process: the block of the file named by the request (the
// map's limits, then the path), sent as its window and then nj rows of ni
// depths.
isolate::Send read_request(const std::string& request, miscli::Notes& notes) {
    MapLimits limits;
    std::memcpy(&limits, request.data(), sizeof limits);
    const std::string path = request.substr(sizeof limits);
    // Once per reader process: the libraries' settings and HDF5's set-up,
    // and the storage the block is read into (never touched beyond it).
    nc::initialize();
    static BathyGrid* const grid = new BathyGrid;
    NcBathy b = open_nc_bathy(path, notes);
    isolate::child_budget(isolate::Budget::of_cpu(kReadSeconds + kSecondsPerCell * cells_read(plan_block(b.grid, limits))));
    const BathyWindow got = read_nc_block(b, limits, *grid, notes);
    return [got](int fd) {
        bool ok = miscli::write_all(fd, &got, sizeof got) == 0;
        for (int k = 1; ok && k <= got.nj; ++k)
            ok = miscli::write_all(fd, &grid->at(1, k), static_cast<std::size_t>(got.ni) * sizeof(float)) == 0;
        return ok;
    };
}

}  // namespace

BathyWindow read_nc_isolated(const std::string& path, const MapLimits& limits, BathyGrid& grid,
                             miscli::Notes& notes) {
    BathyWindow w{};
    std::string request(reinterpret_cast<const char*>(&limits), sizeof limits);
    request += path;
    const isolate::Job job{read_request, nc::kReadBy};
    const auto receive = [&](isolate::Reply& reply) {
        bool ok = reply.read(&w, sizeof w) && w.ni >= 0 && w.ni <= MXGRID && w.nj >= 0 && w.nj <= MXGRID;
        for (int k = 1; ok && k <= w.nj; ++k)
            ok = reply.read(&grid.at(1, k), static_cast<std::size_t>(w.ni) * sizeof(float));
        return ok;
    };
    miscli::Notes said = isolate::call(path, isolate::Budget::of_cpu(kOpenSeconds), job, request, receive);
    set_grid_geometry(grid, w);
    notes.insert(notes.end(), std::make_move_iterator(said.begin()), std::make_move_iterator(said.end()));
    return w;
}

}  // namespace track
