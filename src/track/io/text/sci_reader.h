// Reads a glider science file (*.SCI: a first line, then one fixed-column
// record per dive) into the per-dive table.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include "miscli/error.h"
#include "track/model/dives.h"

namespace track {

// Reads the file named fname: the dialogue's 40-character blank-padded name
// field, or a whole name from the command line. Its trailing blanks are not
// part of the name; messages show fname as it is given. The table is reset
// first. A file that cannot be opened (Failure::no_file), or that ends where
// a dive header is due (Failure::sci_cut_short), is returned for the caller
// to report; any other failure throws miscli::Error. nullopt when the whole
// file was read.
std::optional<miscli::Error> rd_sci(std::string_view fname, DiveTable& t);

// The same on a stream already open (left open); fname names it in messages.
std::optional<miscli::Error> rd_sci(std::FILE* f, std::string_view fname, DiveTable& t);

}  // namespace track
