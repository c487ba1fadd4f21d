// The reader of a pilot's targets file, whose kind it tells by its
// content: the glider's own targets file (lines "NAME lat=DDMM.MMM
// lon=DDDMM.MMM radius=METRES goto=NAME ..."), a waypoint list of a
// goto_l*.ma behaviour file (longitude, latitude in DDMM.MMMM between
// <start:waypoints> and <end:waypoints>), or a CSV with the header
// name,lat,lon,radius_m[,goto] in decimal degrees. Any bytes give a route
// or one miscli::Error naming the file, the line and the fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "track/model/targets.h"

namespace track {

// More targets than a route keeps, and more bytes than a targets file may
// hold: both refused (Failure::capacity).
inline constexpr std::size_t kMaxTargets = 1000;
inline constexpr std::size_t kMaxTargetsBytes = 1 << 20;

// The route of a file's bytes; name is the file's name as given, for the
// messages. The route starts at the file's first target.
Route parse_targets(std::string_view name, std::string_view bytes);

// The route of the file path (Failure::no_file when it cannot be opened).
Route read_targets(const std::string& path);

// Makes the target named name the one the first dive steers for;
// Failure::targets_unknown_start naming file when none is.
void start_route_at(Route& route, const std::string& file, const std::string& name);

}  // namespace track
