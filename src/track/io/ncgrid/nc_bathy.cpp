/*
 * Turns the part of a netCDF grid that a map covers into depths in the run's grid storage. Opening
 * picks the variable and loads its two axes. Reading then plans each axis into a list of file
 * indices, splits the column list into runs that move one way, reads each needed file row run by
 * run, and decodes every stored value on its way to its cell. The window returned and the geometry
 * set in the grid come from the same plan, so they agree with the cells filled.
 */
#include "track/io/ncgrid/nc_bathy.h"

#include <algorithm>
#include <array>
#include <utility>

#include "miscli/strutil.h"

namespace track {

namespace {

constexpr std::size_t kTitleLength = 80;

// File columns lo..hi feed block cells m0..m1-1: a run of the block that
// does not cross the file's seam.
struct Segment {
    std::size_t lo, hi, m0, m1;
};

// Cuts the column list where its direction turns. For src {358, 359, 0, 1} the drop from 359 to 0
// closes {358, 359, 0, 2}, and the end of the list closes {0, 1, 2, 4}.
std::vector<Segment> segments(const std::vector<std::size_t>& src) {
    std::vector<Segment> out;
    std::size_t m0 = 0;
    int dir = 0;  // +1 or -1 once the run has moved
    // Runs one step past the last cell, so that the final run is closed by the same code.
    for (std::size_t m = 1; m <= src.size(); ++m) {
        bool cut = m == src.size();
        // Equal neighbours, which a resampled axis can give, neither set a direction nor cut the
        // run.
        if (!cut && src[m] != src[m - 1]) {
            const int d = src[m] > src[m - 1] ? 1 : -1;
            if (dir == 0) dir = d;
            cut = d != dir;
        }
        if (!cut) continue;
        // A file whose longitudes decrease gives falling runs, so the low and high columns are not
        // simply the first and last.
        const auto [lo, hi] = std::minmax_element(src.begin() + static_cast<std::ptrdiff_t>(m0),
                                                  src.begin() + static_cast<std::ptrdiff_t>(m));
        out.push_back({*lo, *hi, m0, m});
        m0 = m;
        dir = 0;
    }
    return out;
}

// A chunked (netCDF-4) variable gets a cache that holds one band of chunks
// across the block, so that each chunk is inflated once while the rows of
// the band are read one by one.
void size_chunk_cache(const NcBathy& b, const std::vector<Segment>& segs) {
    const auto chunk = b.file.chunks(b.grid.varid);
    if (!chunk || chunk->size() != 2 || (*chunk)[0] == 0 || (*chunk)[1] == 0) return;
    const std::size_t elem = b.file.value_size(b.grid.varid);
    const std::size_t across = b.grid.lat_first ? (*chunk)[1] : (*chunk)[0];
    const std::size_t along = b.grid.lat_first ? (*chunk)[0] : (*chunk)[1];
    std::size_t chunks = 0;
    // A run that starts inside a chunk can touch one more at its far end: columns 99..200 with
    // chunks of 100 lie in three, and 101 / 100 + 2 = 3.
    for (const Segment& s : segs) chunks += (s.hi - s.lo) / across + 2;
    // In reals: a damaged file's chunk sizes must not overflow the product.
    constexpr double kMaxCache = 64.0 * (1 << 20);
    const double want = static_cast<double>(chunks) * static_cast<double>(across) * static_cast<double>(along) *
                            static_cast<double>(elem) + (1 << 20);
    const auto bytes = static_cast<std::size_t>(std::min(kMaxCache, want));
    // About four hash slots per chunk keep chunks from pushing each other out of a shared slot.
    b.file.set_chunk_cache(b.grid.varid, bytes, std::clamp<std::size_t>(chunks * 4 + 1, 1009, 65521), 0.75f);
}

}  // namespace

NcBathy open_nc_bathy(nc::File file, miscli::Notes& notes) {
    // Must come before the notes are pushed, as it throws for an unusable file. The file's name is
    // likewise used before the file is moved into the result.
    nc::GridVar g = nc::find_grid(file);
    std::string title = miscli::fixlen(nc::grid_title(file), kTitleLength);
    notes.push_back(miscli::Note::grid_title(title));
    if (!g.others.empty()) notes.push_back(miscli::Note::grid_variable(file.name(), g.name, g.others));
    return NcBathy{std::move(file), std::move(g), std::move(title)};
}

NcBathy open_nc_bathy(const std::string& path, miscli::Notes& notes) {
    return open_nc_bathy(nc::File::open(path), notes);
}

NcBathy open_nc_bathy(std::string_view name, std::span<const unsigned char> bytes, miscli::Notes& notes) {
    return open_nc_bathy(nc::File::open_memory(name, bytes), notes);
}

// Works on the axes alone and reads nothing from the file, so the reader process can call it
// beforehand to set its time budget.
BlockPlan plan_block(const nc::GridVar& g, const MapLimits& m) {
    return BlockPlan{plan_axis(g.lon, m.lonmin, m.lonmax, true), plan_axis(g.lat, m.latmin, m.latmax, false)};
}

BathyWindow read_nc_block(NcBathy& b, const MapLimits& limits, BathyGrid& grid, miscli::Notes& notes) {
    const BlockPlan plan = plan_block(b.grid, limits);
    const Cover lon_cover = plan.lon.cover, lat_cover = plan.lat.cover;
    if (lon_cover == Cover::outside || lat_cover == Cover::outside)
        notes.push_back(miscli::Note::map_outside(b.file.name(), true));
    else if (lon_cover == Cover::partly || lat_cover == Cover::partly)
        notes.push_back(miscli::Note::map_outside(b.file.name(), false));

    // As the text grid's window: no row, no column.
    BathyWindow w;
    w.nj = static_cast<int>(plan.lat.src.size());
    w.ni = w.nj > 0 ? static_cast<int>(plan.lon.src.size()) : 0;
    w.lon0 = plan.lon.first;
    w.lat0 = plan.lat.first;
    w.dlon = plan.lon.step;
    w.dlat = plan.lat.step;
    set_grid_geometry(grid, w);
    // The geometry is already set for an empty block; the code below needs at least one row for
    // front and back.
    if (w.ni == 0) return w;

    const auto segs = segments(plan.lon.src);
    size_chunk_cache(b, segs);
    std::vector<std::vector<double>> rows(segs.size());
    // Each buffer spans all file columns of its run, including those a stride skips, because a
    // read is contiguous.
    for (std::size_t s = 0; s < segs.size(); ++s) rows[s].resize(segs[s].hi - segs[s].lo + 1);

    const nc::Decode& dec = b.grid.decode;
    const auto& lat_src = plan.lat.src;
    // Rows in the file's order, so that the reads move forward through it.
    const bool backward = lat_src.front() > lat_src.back();
    // The largest index stands for no row read yet.
    std::size_t last_row = static_cast<std::size_t>(-1);
    for (std::size_t n = 0; n < lat_src.size(); ++n) {
        // n counts reads and k is the block row from the south. With lat_src {4, 3, 2, 1, 0} the
        // first read is file row 0, for k = 4.
        const std::size_t k = backward ? lat_src.size() - 1 - n : n;
        const std::size_t r = lat_src[k];
        // Neighbouring block rows of a resampled axis may share a file row, whose buffers are then
        // used again.
        if (r != last_row) {
            for (std::size_t s = 0; s < segs.size(); ++s) {
                std::array<std::size_t, 2> start{r, segs[s].lo}, count{1, rows[s].size()};
                // With longitude as the first dimension the row index goes second; the values
                // still arrive in longitude order.
                if (!b.grid.lat_first) {
                    std::swap(start[0], start[1]);
                    std::swap(count[0], count[1]);
                }
                b.file.read(b.grid.varid, start, count, rows[s].data(), b.grid.name);
            }
            last_row = r;
        }
        float* out = &grid.at(1, static_cast<int>(k) + 1);
        for (std::size_t s = 0; s < segs.size(); ++s) {
            const double* row = rows[s].data();
            // src holds file columns, so the run's lowest one is taken off to index its buffer.
            for (std::size_t m = segs[s].m0; m < segs[s].m1; ++m) out[m] = dec.depth(row[plan.lon.src[m] - segs[s].lo]);
        }
    }
    return w;
}

}  // namespace track
