// A look at a classic netCDF header (CDF-1, CDF-2, CDF-5) before the
// library reads it. The library sizes its tables by the counts the header
// declares and only then finds the file short, so a damaged or hostile
// header of a few bytes could make it ask for gigabytes. Here every count
// and length must fit in the bytes the file still holds.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace track::nc {

// The reason a classic header cannot be read as the format lays it out or
// declares more than the file holds; nullopt when it fits, and for bytes
// that are not a classic header (the library judges those).
std::optional<std::string> classic_header_problem(std::span<const unsigned char> bytes);
// The same for an open file, read from its start (position left anywhere).
std::optional<std::string> classic_header_problem(std::FILE* f);

}  // namespace track::nc
