// Output names that carry the dive they were drawn for: in a name given
// with -o, "%d" or "%0Nd" (N from 1 to 9) stands for the last dive of the
// range, zero padded to N digits, and "%%" for a percent sign, so that an
// after-dive script can write dv0042_track.webp without working the name
// out itself.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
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

// Two patterns that give one file for dives of first..last (the same
// dive or two): the file and, for each of the two, its place among the
// patterns and its dive.
struct NameCollision {
    std::string name;
    std::size_t first_pattern = 0, second_pattern = 0;
    int first_dive = 0, second_dive = 0;
};

// The first collision of the patterns' names over the dives first..last,
// names compared as paths ("./a.csv" is "a.csv"); nullopt when each name
// comes from one pattern. "-" (standard output) is no file. Each pattern
// must be one that output_pattern_fault accepts.
std::optional<NameCollision> colliding_names(std::span<const std::string> patterns, int first, int last);

}  // namespace track
