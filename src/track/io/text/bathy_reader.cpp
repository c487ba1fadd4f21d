#include "track/io/text/bathy_reader.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <span>

#include "miscli/conout.h"
#include "miscli/error.h"
#include "miscli/freeform.h"
#include "miscli/strutil.h"

namespace track {

namespace {

constexpr std::size_t kTitleLength = 80;

void check_count(std::string_view name, int n) {
    if (n > MXGRID)
        throw miscli::Error((miscli::ConLine() << "XYMAP grid " << name << " =" << n
                                               << " is above the limit of" << MXGRID).str());
    if (n < 2)
        throw miscli::Error((miscli::ConLine() << "XYMAP grid " << name << " =" << n
                                               << " is below the minimum of" << 2).str());
}

// The map preparation assumes coordinates grow with the index.
void check_spacing(std::string_view name, float spacing, std::string_view order) {
    if (spacing > 0.0f && std::isfinite(spacing)) return;
    char value[32];
    std::snprintf(value, sizeof value, "%g", static_cast<double>(spacing));
    std::string line = (miscli::ConLine() << "XYMAP grid " << name << " spacing = " << value).str();
    line += std::isfinite(spacing) ? " is not above 0 (" + std::string(order) + ")"
                                   : " is not a finite number";
    throw miscli::Error(line);
}

std::string trimmed_name(std::string_view fname) { return std::string(miscli::trim_right(fname)); }

std::string read_grid(miscli::FreeReader& r, BathyGrid& grid) {
    const std::string title = miscli::fixlen(r.read_line("the title line", kTitleLength), kTitleLength);
    (miscli::ConLine() << title).put();

    const int nx = r.read_int("the column count nx");
    const int ny = r.read_int("the row count ny");
    const float zval = r.read_real("the third number of the counts line");
    r.end_read();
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

    const float dlon = (lon_last - lon_first) / static_cast<float>(nx - 1);
    const float dlat = (lat_first - lat_last) / static_cast<float>(ny - 1);
    check_spacing("longitude", dlon, "longitudes run west to east");
    check_spacing("latitude", dlat, "latitudes run north to south");

    // The file runs north to south; the grid's rows run northward.
    char what[40];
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
    grid.lat0 = lat_last;
    grid.dlat = dlat;
    grid.zval = zval;
    return title;
}

}  // namespace

std::string rdxymap(std::string_view fname, BathyGrid& grid) {
    const auto in = miscli::FreeReader::open(trimmed_name(fname));
    if (!in)
        throw miscli::Error((miscli::ConLine() << "Could not open XYMAP file " << fname).str());
    return read_grid(*in, grid);
}

std::string rdxymap(std::FILE* f, std::string_view fname, BathyGrid& grid, std::size_t capacity) {
    miscli::FreeReader r(f, trimmed_name(fname), capacity);
    return read_grid(r, grid);
}

}  // namespace track
