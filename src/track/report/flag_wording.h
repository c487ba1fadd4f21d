// What a dive's row says of itself beyond its numbers: a dive whose record
// is absent from the files read (or was left out), times that cannot be
// the dive's, a bad current that was not used, a current filled in for
// want of a value, a smoothed one. One wording for every place that shows
// it (the web page's box and table, the KML, the GeoJSON).
#pragma once

#include <string>
#include <vector>

#include "track/report/dive_rows.h"

namespace track {

// The dive has no record at all: no time and no position (a dive number
// the folder's files skip; the table keeps its entry reset).
bool dive_absent(const DiveRow& row);

// The dive's current is bad: its flag is not the usable one and neither
// gap filling nor smoothing gave it a current, so the map does not use it.
bool current_bad(const DiveRow& row);

// "times impossible: ends before it starts", "times impossible: lasts
// 365.0 days" (times_impossible), or "" for times that can be the dive's.
std::string times_phrase(const DiveRow& row);

// The phrases that apply to the row, in this order:
//   "no record of this dive"
//   the times' phrase             (times_phrase)
//   "bad (flag N), not used"      (N the row's flag)
//   "filled: no value for this dive"
//   "smoothed"
// None for a present dive with a measured current, or with no current
// and a usable flag.
std::vector<std::string> flag_phrases(const DiveRow& row);

// The phrases joined by "; ", or "" when none applies.
std::string flag_wording(const DiveRow& row);

}  // namespace track
