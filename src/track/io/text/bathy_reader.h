// Reader of the bathymetry grid file: a title line, then free-form counts,
// the column longitudes, the row latitudes (north to south) and the depth
// rows, into the run's grid storage with rows running northward.
#pragma once

#include "miscli/input_name.h"
#include <cstdio>
#include <string>
#include <string_view>

#include "miscli/freeform.h"
#include "miscli/note.h"
#include "track/model/grid.h"

namespace track {

// Reads the file name.path (messages show name.shown) into grid and its geometry, notes the title (as
// soon as it is read: a failure after it leaves the note) and returns it
// (80 characters, blank padded).
// Throws miscli::Error when the file cannot be opened, cannot be read as
// the layout asks, or holds a grid the storage cannot take (nx or ny not in
// 2..MXGRID, a spacing that is not a finite number above 0); no cell
// outside the nx by ny corner of the storage is written.
std::string rdxymap(const miscli::InputName& name, BathyGrid& grid, miscli::Notes& notes);

// The same on a stream already open (left open); fname names it in messages.
// capacity is the reader's buffer size: a value must fit in it, and tests
// that read many tiny files pass the file's size instead of the default.
std::string rdxymap(std::FILE* f, std::string_view fname, BathyGrid& grid, miscli::Notes& notes,
                    std::size_t capacity = miscli::FreeReader::kCapacity);

}  // namespace track
