#include "track/sources/bathy_source.h"

#include <iterator>
#include <string>
#include <utility>

#include "miscli/strutil.h"
#include "track/io/netcdf/nc_file.h"
#include "track/io/ncgrid/nc_bathy.h"
#include "track/io/ncgrid/nc_bathy_child.h"
#include "track/io/text/bathy_reader.h"
#include "track/model/geo.h"

namespace track {

BathyWindow read_bathy(const miscli::InputName& given, const MapLimits& limits, BathyGrid& grid,
                       miscli::Notes& notes) {
    const std::string& name = given.path;
    nc::OpenedFile file = nc::OpenedFile::open(name);
    if (!file.netcdf()) {
        file = {};
        rdxymap(given, grid, notes);
        return whole_grid_window(grid, limits);
    }
    // Only the block is read. A classic file is read here, through the
    // descriptor just opened, its header checked first, as a classic glider
    // file is; its notes are kept once the block is there, as they are from
    // the reader process. A netCDF-4 file is read away from this process:
    // the HDF5 library can crash or read for ever on a damaged one.
    if (file.classic()) {
        miscli::Notes said;
        NcBathy b = open_nc_bathy(nc::File::open(std::move(file)), said);
        const BathyWindow w = read_nc_block(b, limits, grid, said);
        notes.insert(notes.end(), std::make_move_iterator(said.begin()), std::make_move_iterator(said.end()));
        return w;
    }
    file = {};
    return read_nc_isolated(name, limits, grid, notes);
}

ManyMapsBathy::ManyMapsBathy(miscli::InputName name, miscli::Notes& notes) : name_(std::move(name)) {
    if (nc::OpenedFile::open(name_.path).netcdf()) return;
    auto whole = std::make_unique<BathyGrid>();
    rdxymap(name_, *whole, notes);
    whole->lon0 = normalize_lon(whole->lon0);
    whole_ = std::move(whole);
}

ManyMapsBathy::~ManyMapsBathy() = default;

BathyWindow ManyMapsBathy::window(const MapLimits& limits, BathyGrid& into, miscli::Notes& notes) const {
    if (whole_) return copy_window(*whole_, limits, into);
    const std::lock_guard<std::mutex> one_read(reading_);
    return read_bathy(name_, limits, into, notes);
}

}  // namespace track
