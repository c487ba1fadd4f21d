// Helpers for the netCDF grid tests: a text grid file written again as a
// netCDF file with the same 32-bit values (through the library's C API),
// and CDL text compiled into a netCDF file by ncgen.
#pragma once

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace nctest {

namespace fs = std::filesystem;

// A text grid as listed in its file: coordinates in file order (latitudes
// north first) and rows north first.
struct TextGrid {
    std::string title;
    int nx = 0, ny = 0;
    std::vector<float> lon, lat, depth;  // depth row by row, nx per row
};

// The plain layout the fixtures use: numbers separated by blanks and line
// ends (each converted to a 32-bit real as the reader does).
inline TextGrid parse_text_grid(const fs::path& p) {
    std::ifstream f(p);
    TextGrid g;
    std::getline(f, g.title);
    if (!g.title.empty() && g.title.back() == '\r') g.title.pop_back();
    std::string zval;
    f >> g.nx >> g.ny >> zval;
    auto take = [&](std::vector<float>& v, std::size_t n) {
        std::string tok;
        for (std::size_t k = 0; k < n && f >> tok; ++k) v.push_back(std::strtof(tok.c_str(), nullptr));
    };
    take(g.lon, static_cast<std::size_t>(g.nx));
    take(g.lat, static_cast<std::size_t>(g.ny));
    take(g.depth, static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny));
    return g;
}

struct Layout {
    bool netcdf4 = false;     // netCDF-4 (HDF5) with deflate and chunks, else classic
    bool heights = false;     // variable "elevation" holding minus the depth, else "depth" positive down
    bool south_first = false; // rows stored south to north, else north first as in the text
};

#define NCTEST_CHECK(call) ASSERT_EQ((call), NC_NOERR) << nc_strerror(call)

inline void write_nc(const TextGrid& g, const fs::path& out, const Layout& lay) {
    int id = -1, dlat = -1, dlon = -1, vlat = -1, vlon = -1, vz = -1;
    NCTEST_CHECK(nc_create(out.c_str(), lay.netcdf4 ? NC_NETCDF4 | NC_CLOBBER : NC_CLOBBER, &id));
    NCTEST_CHECK(nc_put_att_text(id, NC_GLOBAL, "title", g.title.size(), g.title.data()));
    NCTEST_CHECK(nc_def_dim(id, "lat", static_cast<std::size_t>(g.ny), &dlat));
    NCTEST_CHECK(nc_def_dim(id, "lon", static_cast<std::size_t>(g.nx), &dlon));
    NCTEST_CHECK(nc_def_var(id, "lat", NC_FLOAT, 1, &dlat, &vlat));
    NCTEST_CHECK(nc_def_var(id, "lon", NC_FLOAT, 1, &dlon, &vlon));
    NCTEST_CHECK(nc_put_att_text(id, vlat, "units", 13, "degrees_north"));
    NCTEST_CHECK(nc_put_att_text(id, vlon, "units", 12, "degrees_east"));
    const int dims[2] = {dlat, dlon};
    const char* name = lay.heights ? "elevation" : "depth";
    NCTEST_CHECK(nc_def_var(id, name, NC_FLOAT, 2, dims, &vz));
    const char* positive = lay.heights ? "up" : "down";
    NCTEST_CHECK(nc_put_att_text(id, vz, "positive", std::string(positive).size(), positive));
    if (lay.netcdf4) {
        const std::size_t chunks[2] = {std::min<std::size_t>(16, static_cast<std::size_t>(g.ny)),
                                       std::min<std::size_t>(32, static_cast<std::size_t>(g.nx))};
        NCTEST_CHECK(nc_def_var_chunking(id, vz, NC_CHUNKED, chunks));
        NCTEST_CHECK(nc_def_var_deflate(id, vz, 1, 1, 4));
    }
    NCTEST_CHECK(nc_enddef(id));

    std::vector<float> lat = g.lat, depth = g.depth;
    const auto nx = static_cast<std::size_t>(g.nx);
    if (lay.south_first) {
        for (std::size_t j = 0; j < lat.size(); ++j) {
            const std::size_t from = lat.size() - 1 - j;
            lat[j] = g.lat[from];
            std::copy_n(g.depth.begin() + static_cast<std::ptrdiff_t>(from * nx), nx,
                        depth.begin() + static_cast<std::ptrdiff_t>(j * nx));
        }
    }
    if (lay.heights)
        for (float& d : depth) d = -d;
    NCTEST_CHECK(nc_put_var_float(id, vlat, lat.data()));
    NCTEST_CHECK(nc_put_var_float(id, vlon, g.lon.data()));
    NCTEST_CHECK(nc_put_var_float(id, vz, depth.data()));
    NCTEST_CHECK(nc_close(id));
}

// Compiles CDL text with ncgen; kind is ncgen's -k (nc3, nc4, ...).
inline void ncgen(const std::string& cdl, const fs::path& out, const char* kind = "nc3") {
    const fs::path src = out.string() + ".cdl";
    std::ofstream(src) << cdl;
    const std::string cmd = std::string("ncgen -k ") + kind + " -o '" + out.string() + "' '" + src.string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "ncgen failed on:\n" << cdl;
    fs::remove(src);
}

inline void ncgen_file(const fs::path& cdl, const fs::path& out, const char* kind = "nc3") {
    std::ifstream f(cdl);
    std::stringstream s;
    s << f.rdbuf();
    ASSERT_FALSE(s.str().empty()) << cdl;
    ncgen(s.str(), out, kind);
}

}  // namespace nctest
