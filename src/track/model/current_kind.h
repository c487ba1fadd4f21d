// Where each dive's current came from: measured in the file, filled by
// the gap filling, or smoothed afterwards; none when there is no usable
// current.
#pragma once

#include <array>

#include "track/model/dives.h"

namespace track {

enum class CurrentKind { none, measured, filled, smoothed };

using CurrentKinds = std::array<CurrentKind, MXPR>;

// Before gap filling: measured where the table holds a usable current.
CurrentKinds measured_currents(const DiveTable& t);
// After gap filling: a dive usable now that was not measured is filled.
void mark_filled(const DiveTable& t, CurrentKinds& kinds);
// After a smoothing pass: every usable current is smoothed.
void mark_smoothed(const DiveTable& t, CurrentKinds& kinds);

}  // namespace track
