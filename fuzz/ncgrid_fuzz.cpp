// netCDF bathymetry reader on any bytes, opened from memory: the grid is
// found and two maps' blocks are read (one inside the grid, one across
// the zero meridian), each within the storage with finite spacings above 0
// and finite depths; or one Fatal line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "fuzz_input.h"
#include "miscli/error.h"
#include "track/io/ncgrid/nc_bathy.h"

// The HDF5 library under netCDF-4 keeps a small block of each damaged
// file it fails to open (56 bytes), and the netCDF library the file's
// records hanging from it; neither is ours (reported in the notes). The
// reader's own closing of files is checked by the unit tests under the
// sanitizers, which have no suppressions.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhdf5_serial.so\nleak:libnetcdf.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    return 0;
}

namespace {

void check_block(const track::BathyWindow& w, const track::BathyGrid& grid) {
    fuzz::require(w.ni >= 0 && w.ni <= track::MXGRID && w.nj >= 0 && w.nj <= track::MXGRID,
                  "counts within the storage");
    if (w.ni == 0 || w.nj == 0) return;
    fuzz::require(w.dlon > 0.0f && std::isfinite(w.dlon) && w.dlat > 0.0f && std::isfinite(w.dlat),
                  "spacings finite and above 0");
    for (int k = 1; k <= w.nj; ++k)
        for (int m = 1; m <= w.ni; ++m) fuzz::require(std::isfinite(grid.at(m, k)), "depths finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static track::BathyGrid grid;  // the one 3000 x 3000 storage, as in a run
    try {
        miscli::Notes notes;
        auto b = track::open_nc_bathy("FUZZ.NC", std::span(data, size), notes);
        fuzz::require(b.title.size() == 80, "the title is an 80-character field");
        const auto [lon_lo, lon_hi] = std::minmax_element(b.grid.lon.begin(), b.grid.lon.end());
        const auto [lat_lo, lat_hi] = std::minmax_element(b.grid.lat.begin(), b.grid.lat.end());
        const auto mid = [](double lo, double hi, double f) {
            return static_cast<float>(std::clamp(lo + (hi - lo) * f, -1.0e6, 1.0e6));
        };
        const track::MapLimits inside{mid(*lon_lo, *lon_hi, 0.25), mid(*lon_lo, *lon_hi, 0.75),
                                      mid(*lat_lo, *lat_hi, 0.25), mid(*lat_lo, *lat_hi, 0.75)};
        check_block(track::read_nc_block(b, inside, grid, notes), grid);
        const track::MapLimits zero{-10.0f, 10.0f, inside.latmin, inside.latmax};
        check_block(track::read_nc_block(b, zero, grid, notes), grid);
    } catch (const miscli::Error&) {
    }
    return 0;
}
