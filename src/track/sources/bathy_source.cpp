#include "track/sources/bathy_source.h"

#include <iterator>
#include <string>

#include "miscli/strutil.h"
#include "track/io/netcdf/nc_file.h"
#include "track/io/ncgrid/nc_bathy.h"
#include "track/io/ncgrid/nc_bathy_child.h"
#include "track/io/text/bathy_reader.h"

namespace track {

BathyWindow read_bathy(std::string_view fname, const MapLimits& limits, BathyGrid& grid, miscli::Notes& notes) {
    // The dialogue has cut its answer to the name field already; a name
    // from the command line is used whole.
    const std::string name(miscli::trim_right(fname));
    if (!nc::is_netcdf_file(name)) {
        rdxymap(fname, grid, notes);
        return whole_grid_window(grid, limits);
    }
    // Only the block is read. A classic file is read here, its header
    // walked first, as a classic glider file is; its notes are kept once
    // the block is there, as they are from the reader process. A netCDF-4
    // file is read away from this process: the HDF5 library can crash or
    // read for ever on a damaged one.
    if (nc::is_classic_file(name)) {
        miscli::Notes said;
        NcBathy b = open_nc_bathy(name, said);
        const BathyWindow w = read_nc_block(b, limits, grid, said);
        notes.insert(notes.end(), std::make_move_iterator(said.begin()), std::make_move_iterator(said.end()));
        return w;
    }
    return read_nc_isolated(name, limits, grid, notes);
}

}  // namespace track
