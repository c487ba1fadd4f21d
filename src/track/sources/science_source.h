// The science answer, whatever it names: a folder of Slocum segment files
// or of glider netCDF files, one such file (told by its first bytes), or
// else a science file (*.SCI), read exactly as the science reader reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "miscli/error.h"
#include "miscli/input_name.h"
#include "miscli/note.h"
#include "track/io/text/sci_reader.h"
#include "track/model/dives.h"

namespace track {

// What the readers of glider missions may be told besides the name.
struct ScienceOptions {
    // --sensor-cache: a folder of Slocum sensor list cache files ("": none).
    std::string sensor_cache;
    // What a science file's damaged or cut dive does: stop the reading
    // there (the dialogue), or leave the dive out and read on (a run
    // with arguments).
    DamagedDive damaged = DamagedDive::stop;
};

// name: the path to open and the text lines show for it (input_name.h).
// Returns what the science reader reports on a file it could not open
// (Failure::no_file) or that ended early, nullopt otherwise; every other
// failure throws miscli::Error. A folder's files left out, and its dive
// numbers no file holds, are added to notes as they are met, a failure
// after them included; so are a science file's dives left out where
// damaged dives are (DamagedDive::leave_out).
std::optional<miscli::Error> read_science(const miscli::InputName& name, DiveTable& t, miscli::Notes& notes,
                                          const ScienceOptions& options = {});

}  // namespace track
