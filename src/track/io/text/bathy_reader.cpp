/*
 * Parses a bathymetry grid strictly in file order: title, counts, longitudes, latitudes, then
 * depth rows. Both entry points hand a free-form reader to the same parser, one after opening a
 * path, the other around a stream it is given. Counts and spacings are checked before the first
 * depth is stored, so a header they reject leaves the grid untouched. The geometry is set only
 * after the last row, so a failure among the depths leaves new cells beside the old geometry.
 */
#include "track/io/text/bathy_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "miscli/error.h"
#include "miscli/freeform.h"
#include "miscli/strutil.h"

namespace track {

namespace {

constexpr std::size_t kTitleLength = 80;

// Each spacing is divided by its count less one, so a count of 1 would divide by zero.
constexpr int kMinCount = 2;

void check_count(const char* name, int n) {
    if (n > MXGRID)
        throw miscli::Error(miscli::Failure::grid_count_above, name, std::to_string(n), std::to_string(MXGRID));
    if (n < kMinCount)
        throw miscli::Error(miscli::Failure::grid_count_below, name, std::to_string(n), std::to_string(kMinCount));
}

// The map preparation assumes coordinates grow with the index; `runs` is
// the way the file's axis must run for that.
void check_spacing(const char* axis, float spacing, const char* runs) {
    // NaN already fails the comparison with zero; the finite test is there for infinity, which
    // passes it.
    if (spacing > 0.0f && std::isfinite(spacing)) return;
    char value[32];
    std::snprintf(value, sizeof value, "%g", static_cast<double>(spacing));
    if (!std::isfinite(spacing)) throw miscli::Error(miscli::Failure::grid_spacing_not_finite, axis, value);
    throw miscli::Error(miscli::Failure::grid_spacing_not_positive, axis, value, runs);
}

std::string trimmed_name(std::string_view fname) { return std::string(miscli::trim_right(fname)); }

std::string read_grid(miscli::FreeReader& r, BathyGrid& grid, miscli::Notes& notes) {
    const std::string title = miscli::fixlen(r.read_line("the title line", kTitleLength), kTitleLength);
    notes.push_back(miscli::Note::grid_title(title));

    const int nx = r.read_int("the column count nx");
    const int ny = r.read_int("the row count ny");
    const float zval = r.read_real("the third number of the counts line");
    r.end_read();
    // Must precede the loops below: the counts bound the cells written and serve as divisors.
    check_count("nx", nx);
    check_count("ny", ny);

    // Only the first and last coordinate count: the spacing is taken as even.
    const float lon_first = r.read_real("a column longitude");
    float lon_last = lon_first;
    for (int i = 2; i <= nx; ++i) lon_last = r.read_real("a column longitude");
    r.end_read();
    const float lat_first = r.read_real("a row latitude");
    float lat_last = lat_first;
    for (int j = 2; j <= ny; ++j) lat_last = r.read_real("a row latitude");
    r.end_read();

    // Five longitudes from 10 to 12 give 2 / 4 = 0.5. Latitudes are subtracted first minus last,
    // so a file running from 50 down to 48 also gives a positive step.
    const float dlon = (lon_last - lon_first) / static_cast<float>(nx - 1);
    const float dlat = (lat_first - lat_last) / static_cast<float>(ny - 1);
    check_spacing("longitude", dlon, "west to east");
    check_spacing("latitude", dlat, "north to south");

    // The file runs north to south; the grid's rows run northward.
    char what[40];
    // With ny = 3, file rows 1, 2, 3 land in grid rows 3, 2, 1. Each read fills nx consecutive
    // floats, so a row's columns must be adjacent in storage.
    for (int k = 1; k <= ny; ++k) {
        const int len = std::snprintf(what, sizeof what, "a depth of row %d", k);
        const std::string_view row_what(what, static_cast<std::size_t>(len));
        r.read_reals(std::span<float>(&grid.at(1, ny + 1 - k), static_cast<std::size_t>(nx)), row_what);
        r.end_read();
    }

    grid.nx = nx;
    grid.ny = ny;
    grid.lon0 = lon_first;
    grid.dlon = dlon;
    // The last latitude read belongs to grid row 1, the southern edge.
    grid.lat0 = lat_last;
    grid.dlat = dlat;
    grid.zval = zval;
    return title;
}

}  // namespace

std::string rdxymap(const miscli::InputName& name, BathyGrid& grid, miscli::Notes& notes) {
    const auto in = miscli::FreeReader::open(name.path);
    // errno must still be the one left by the failed open, so nothing that may change it belongs
    // in between.
    if (!in) throw miscli::Error(miscli::Failure::grid_file_unopened, name.shown, std::strerror(errno));
    return read_grid(*in, grid, notes);
}

std::string rdxymap(std::FILE* f, std::string_view fname, BathyGrid& grid, miscli::Notes& notes,
                    std::size_t capacity) {
    miscli::FreeReader r(f, trimmed_name(fname), capacity);
    return read_grid(r, grid, notes);
}

}  // namespace track
