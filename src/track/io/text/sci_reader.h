// Reads a glider science file (*.SCI: a first line, then one fixed-column
// record per dive) into the per-dive table.
#pragma once

#include "miscli/input_name.h"
#include <cstdio>
#include <optional>
#include <string_view>

#include "miscli/error.h"
#include "track/model/dives.h"

namespace track {

// Reads the file name.path; messages show name.shown (input_name.h: the
// dialogue's field, or a whole name from the command line). The table is reset
// first. A file that cannot be opened (Failure::no_file), or that ends where
// a dive header is due (Failure::sci_cut_short), is returned for the caller
// to report; any other failure throws miscli::Error. nullopt when the whole
// file was read.
std::optional<miscli::Error> rd_sci(const miscli::InputName& name, DiveTable& t);

// The same on a stream already open (left open); fname names it in messages.
std::optional<miscli::Error> rd_sci(std::FILE* f, std::string_view fname, DiveTable& t);

}  // namespace track
