#include "track/sources/bathy_source.h"

#include <string>

#include "miscli/strutil.h"
#include "track/io/netcdf/nc_file.h"
#include "track/io/ncgrid/nc_bathy_child.h"
#include "track/io/text/bathy_reader.h"

namespace track {

BathyWindow read_bathy(std::string_view fname, const MapLimits& limits, BathyGrid& grid) {
    // The dialogue has cut its answer to the name field already; a name
    // from the command line is used whole.
    const std::string name(miscli::trim_right(fname));
    if (!nc::is_netcdf_file(name)) {
        rdxymap(fname, grid);
        return whole_grid_window(grid, limits);
    }
    // Only the block is read, away from this process.
    return read_nc_isolated(name, limits, grid);
}

}  // namespace track
