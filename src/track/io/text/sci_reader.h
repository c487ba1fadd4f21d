// Reads a glider science file (*.SCI: a first line, then one fixed-column
// record per dive) into the per-dive table.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "track/model/dives.h"

namespace track {

// Reads the file named by fname40, the 40-character blank-padded name field
// (its trailing blanks are not part of the name; messages show the field).
// The table is reset first. A file that cannot be opened, or that ends where
// a dive header is due, is reported on the console and the call returns;
// any other failure throws miscli::Fatal. Returns the console line written,
// empty when there was none.
std::string rd_sci(std::string_view fname40, DiveTable& t);

// The same on a stream already open (left open); fname40 names it in messages.
std::string rd_sci(std::FILE* f, std::string_view fname40, DiveTable& t);

}  // namespace track
