/*
 * Builds a synthetic world elevation grid and stores it through the netCDF C library. Inside the
 * coast benchmark's rectangle a height is that grid's depth with the sign turned, elsewhere a sum
 * of sines. Dimensions, variables and attributes are defined first; only after define mode ends
 * are the coordinates written, then the heights band by band, so the whole grid is never in
 * memory. A netCDF error ends the write with an exception.
 */
#include "global_grid.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "inputs.h"

namespace bench {

namespace {

constexpr int kNx = 21600, kNy = 10800;  // one arc minute round the world
constexpr double kPi = 3.14159265358979323846;

void check(int status, const char* what) {
    if (status != NC_NOERR) throw std::runtime_error(std::string(what) + ": " + nc_strerror(status));
}

// Heights (positive up) in whole metres. Column I lies at -180 + I/60,
// row J at -90 + J/60, so the coast benchmark's grid (5 E .. 14 E,
// 40 N .. 45.4 N on whole minutes) falls on cells of its own.
short height(int I, int J, const bench::GridSpec& coast) {
    const int i = I - (180 + 5) * 60;
    // The coast grid counts rows from the north, this one from the south, so j runs against J: row
    // 8124 (45.4 N) gives j = 0 and row 7800 (40 N) gives j = 324.
    const int j = static_cast<int>(std::lround((45.4 + 90.0) * 60.0)) - J;
    if (i >= 0 && i < coast.nx && j >= 0 && j < coast.ny) return static_cast<short>(-coast.depth(i, j));
    const double lon = -180.0 + I / 60.0, lat = -90.0 + J / 60.0;
    // The two waves add at most 3000 m either way, so z stays between -6800 and -800: sea
    // everywhere outside the coast rectangle, and within the range of a short.
    const double z = -3800.0 + 2600.0 * std::sin(lon * kPi / 40.0) * std::cos(lat * kPi / 50.0) +
                     400.0 * std::sin(lon * kPi / 3.0 + lat * kPi / 7.0);
    return static_cast<short>(std::lround(z));
}

}  // namespace

void write_global_grid(const fs::path& path, bool netcdf4) {
    const auto coast = bench::coast_grid();
    int id = -1, dims[2], vlat, vlon, vz;
    check(nc_create(path.c_str(), netcdf4 ? NC_NETCDF4 | NC_CLOBBER : NC_CLOBBER, &id), "create");
    const std::string title = "Global one arc minute test grid";
    check(nc_put_att_text(id, NC_GLOBAL, "title", title.size(), title.data()), "title");
    check(nc_def_dim(id, "lat", kNy, &dims[0]), "lat");
    check(nc_def_dim(id, "lon", kNx, &dims[1]), "lon");
    check(nc_def_var(id, "lat", NC_DOUBLE, 1, &dims[0], &vlat), "lat var");
    check(nc_def_var(id, "lon", NC_DOUBLE, 1, &dims[1], &vlon), "lon var");
    check(nc_put_att_text(id, vlat, "units", 13, "degrees_north"), "units");
    check(nc_put_att_text(id, vlon, "units", 12, "degrees_east"), "units");
    check(nc_def_var(id, "elevation", NC_SHORT, 2, dims, &vz), "z var");
    check(nc_put_att_text(id, vz, "standard_name", 27, "height_above_mean_sea_level"), "standard_name");
    // Divides both sides evenly, into 20 by 40 chunks. A band below is one row of chunks, so each
    // write covers whole chunks.
    constexpr std::size_t kChunk = 540;
    if (netcdf4) {
        const std::size_t chunks[2] = {kChunk, kChunk};
        check(nc_def_var_chunking(id, vz, NC_CHUNKED, chunks), "chunking");
        check(nc_def_var_deflate(id, vz, 1, 1, 1), "deflate");
    }
    check(nc_enddef(id), "enddef");
    std::vector<double> c(kNx);
    for (int k = 0; k < kNx; ++k) c[static_cast<std::size_t>(k)] = -180.0 + k / 60.0;
    check(nc_put_var_double(id, vlon, c.data()), "lon values");
    c.resize(kNy);
    for (int k = 0; k < kNy; ++k) c[static_cast<std::size_t>(k)] = -90.0 + k / 60.0;
    check(nc_put_var_double(id, vlat, c.data()), "lat values");
    // One band of chunk rows at a time.
    std::vector<short> band(kChunk * kNx);
    for (std::size_t j0 = 0; j0 < kNy; j0 += kChunk) {
        const std::size_t rows = std::min<std::size_t>(kChunk, kNy - j0);
        for (std::size_t r = 0; r < rows; ++r)
            for (int I = 0; I < kNx; ++I)
                band[r * kNx + static_cast<std::size_t>(I)] = height(I, static_cast<int>(j0 + r), coast);
        const std::size_t start[2] = {j0, 0}, count[2] = {rows, kNx};
        check(nc_put_vara_short(id, vz, start, count, band.data()), "values");
    }
    check(nc_close(id), "close");
}

}  // namespace bench
