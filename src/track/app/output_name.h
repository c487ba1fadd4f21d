// Output names that carry the dive they were drawn for: in a name given
// with -o, "%d" or "%0Nd" (N from 1 to 9) stands for the last dive of the
// range, zero padded to N digits, and "%%" for a percent sign, so that an
// after-dive script can write dv0042_track.webp without working the name
// out itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace track {

// Why a name is not a pattern: "" when it is one (a name without any "%"
// is one), else the fault, for a usage line.
std::string output_pattern_fault(std::string_view pattern);

// Whether the pattern holds a dive number ("%d" or "%0Nd"), so that each
// dive's file has a name of its own. pattern must be one that
// output_pattern_fault accepts.
bool names_dive(std::string_view pattern);

// The name with each "%d" / "%0Nd" replaced by dive and each "%%" by "%".
// pattern must be one that output_pattern_fault accepts.
std::string output_name(std::string_view pattern, int dive);

}  // namespace track
