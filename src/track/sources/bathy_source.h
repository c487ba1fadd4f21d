// The bathymetry named in the dialogue, read for a map: a text grid is read
// whole and the map's window cut out of it; a netCDF grid (told by its
// first bytes) is opened and only the block the map needs is read.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "miscli/input_name.h"
#include "miscli/note.h"
#include "track/model/grid.h"
#include "track/model/map_limits.h"

namespace track {

// The window of the grid name.path (input_name.h) that covers the map of limits, in grid's storage. What the
// reader has to say is added to notes: a text grid's title even when the
// read then fails, a netCDF grid's notes only when its block is read.
BathyWindow read_bathy(const miscli::InputName& name, const MapLimits& limits, BathyGrid& grid,
                       miscli::Notes& notes);

// One grid for many maps (a picture of every dive): a text grid is read
// whole once and each map's window copied out of it, as read_bathy would
// cut it; a netCDF grid's block is read for each map as read_bathy reads
// it, one read at a time, so that several threads may ask at once.
class ManyMapsBathy {
public:
    // Reads a text grid now (its notes added to notes); a netCDF grid is
    // only recognised.
    ManyMapsBathy(miscli::InputName name, miscli::Notes& notes);
    ~ManyMapsBathy();

    // The window of the map of limits in into's storage, and what the
    // read has to say (a netCDF grid's notes, each time).
    BathyWindow window(const MapLimits& limits, BathyGrid& into, miscli::Notes& notes) const;

    // Whether the grid is read at each window (a netCDF grid).
    bool read_each_time() const { return whole_ == nullptr; }

private:
    miscli::InputName name_;
    std::unique_ptr<BathyGrid> whole_;  // the text grid, its first longitude in -180..180
    mutable std::mutex reading_;
};

}  // namespace track
