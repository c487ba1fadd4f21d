// Every dive's files from one read of the mission and the grid
// (--each-dive): for each dive D of the selection's range, the run's
// outputs of the range first..D, each byte for byte what a run of that
// range alone writes, drawn on one plot context per worker thread. The
// workers share the mission and the request by const reference.
#pragma once

#include "miscli/console.h"
#include "miscli/input_name.h"
#include "track/app/mission.h"
#include "track/app/request.h"
#include "track/map/overlay.h"

namespace track {

// Writes them all (or those of the dives r.write_first..r.write_last);
// each dive's files replace their old ones together; outputs whose names
// carry no dive are written once after them, as a run of the whole range
// writes them. An
// interrupt ends the run as the interrupt would, once the dives being
// written are in place. A dive whose range has nothing to draw is said
// and the run fails at its end; any other failure stops the run.
void write_each_dive(const Mission& m, const Selection& sel, const Request& r, const miscli::InputName& bathy,
                     const miscli::Console& console);

}  // namespace track
