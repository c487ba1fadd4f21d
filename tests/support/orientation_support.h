// The page orientations for the tests that draw: short names for their
// tables, and how a message names one.
#pragma once

#include <ostream>

#include "qpl/devices/page.h"

namespace qpl {

inline std::ostream& operator<<(std::ostream& os, Orientation o) {
    return os << (o == Orientation::landscape ? "landscape" : "portrait");
}

}  // namespace qpl

namespace qpltest {

inline constexpr qpl::Orientation kPortrait = qpl::Orientation::portrait;
inline constexpr qpl::Orientation kLandscape = qpl::Orientation::landscape;

}  // namespace qpltest
