#include "track/bathy_source.h"

#include <string>

#include "miscli/strutil.h"
#include "track/bathy_reader.h"
#include "track/nc_isolate.h"
#include "track/nc_file.h"

namespace track {

PreparedMap read_bathy_and_prepare(std::string_view fname, const DiveTable& dives, int first, int last,
                                   float inch_per_cms, const MapLimits& limits, BathyGrid& grid, char& orient) {
    // The dialogue has cut its answer to the name field already; a name
    // from the command line is used whole.
    const std::string name(miscli::trim_right(fname));
    if (!nc::is_netcdf_file(name)) {
        rdxymap(fname, grid);
        return prepare_map(dives, first, last, inch_per_cms, limits, grid, orient);
    }
    // The map is sized first (it does not depend on the grid); then the
    // file is opened and only its block read, away from this process.
    PreparedMap p;
    p.limits = limits;
    p.frame = qpl::map_size(limits.lonmin, limits.lonmax, limits.latmin, limits.latmax, orient);
    fit_vectors(dives, first, last, inch_per_cms, orient, p.limits, p.frame);
    p.window = read_nc_isolated(name, p.limits, grid);
    return p;
}

}  // namespace track
