// The science answer, whatever it names: a folder of glider netCDF files,
// one netCDF file (told by its first bytes), or else a science file
// (*.SCI), read exactly as the science reader reads it.
#pragma once

#include <string>
#include <string_view>

#include "track/model/dives.h"

namespace track {

// name is a 40-character dialogue field (trailing blanks are not part of
// the name) or a whole name of any length. Returns the console line the
// science reader wrote on a file it could not open or that ended early
// (" No file ..." when there was no file), empty otherwise; every other
// failure throws miscli::Fatal.
std::string read_science(std::string_view name, DiveTable& t);

}  // namespace track
