// A route held against the mission it is read for: a target far from
// every dive is most likely a slip in the targets file (decimal degrees
// written where the file takes degrees and minutes, a sign lost, the file
// of another mission), and the progress figures of such a route would
// mislead the pilot. The run warns of each such target, naming it and its
// line, and draws the route as read.
#pragma once

#include <cstddef>
#include <string>

#include "miscli/note.h"
#include "track/model/dives.h"
#include "track/model/targets.h"

namespace track {

// A target further than this from every dive's start and end is far,
// metres.
inline constexpr double kFarFromMission = 500e3;
// Far targets named one by one; the rest are counted in one note.
inline constexpr std::size_t kFarTargetsNamed = 5;

// Notes of the targets of route (read from file) that lie further than
// kFarFromMission from every position of the stored dives: each names the
// target, its line and its distance to the nearest dive, and which of its
// values, read as decimal degrees, would put it within kFarFromMission of
// a dive. None when no dive has a position.
miscli::Notes far_target_notes(const Route& route, const DiveTable& dives, const std::string& file);

}  // namespace track
