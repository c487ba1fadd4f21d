// A glider mission as a run reads it: the dive table with where each
// current came from and each dive's day, the pilot's route and the year.
// It is read and prepared once (gaps closed, longitudes put on the map's
// axis, smoothed as asked) and then shared, read-only and by
// reference, by every picture drawn of it, on any thread.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "miscli/console.h"
#include "miscli/input_name.h"
#include "track/io/text/sci_reader.h"
#include "track/model/current_kind.h"
#include "track/model/dives.h"
#include "track/model/lon_axis.h"
#include "track/model/targets.h"
#include "track/sources/science_source.h"

namespace track {

struct Mission {
    Mission() = default;
    // Never copied: a picture or a worker takes the one mission by
    // reference, so that none can see a stale or partial copy of it.
    Mission(const Mission&) = delete;
    Mission& operator=(const Mission&) = delete;

    miscli::InputName sci{std::string_view{}};  // the dialogue's field, or the whole name given
    DiveTable dives;          // the currents as drawn
    CurrentKinds kinds{};     // where each dive's current came from
    // Each dive's flag as its file gave it: the gap filling marks the
    // dives it fills usable in dives.flag, which the map draws by.
    std::array<int, MXPR> file_flag{};
    std::array<int, MXPR> day{};  // each dive's day, for the track's colour
    // The table before the first smoothing pass, once the currents are
    // smoothed: a map is sized on the currents as read.
    std::optional<DiveTable> unsmoothed;
    std::optional<Route> route;  // the pilot's targets (--targets)
    std::optional<int> year;     // --year, for the times of the table and the title
    ScienceOptions reading;      // what the mission's reader is told (--sensor-cache)
    // The longitude axis the table's longitudes lie on: -180..180, or on
    // past 180 for a mission whose file steps across it (lon_axis.h).
    LonAxis axis;

    // The dives a map of the mission is sized on.
    const DiveTable& sizing() const { return unsmoothed ? *unsmoothed : dives; }
    // The mission's name in the files made for other programs and in a
    // title: the science file's or folder's last name.
    std::string name() const;
};

// Reads the science answer m.sci into m.dives with the dialogue's rules
// (the reader's lines on console; a file that cannot be opened, or one
// without a position, ends the run; a science file's dive that does not
// read is met as m.reading.damaged says) and prepares the table: each
// current's kind and flag as read, the gaps in the currents closed, the
// longitudes on the axis the file's own longitudes ask for (lon_axis),
// each dive's day.
void read_mission(Mission& m, const miscli::Console& console);

// One smoothing pass over the currents (the S key, --smooth).
void smooth_currents(Mission& m);

// Whether any dive of first..last has a start or end position.
bool range_has_position(const DiveTable& t, int first, int last);

// Runs a read given the notes to add to; they reach the console in their
// order, whether the read ends well or fails.
template <class Read>
auto with_notes(const miscli::Console& console, const Read& read) {
    miscli::Notes notes;
    try {
        auto result = read(notes);
        console.notes(notes);
        return result;
    } catch (...) {
        console.notes(notes);
        throw;
    }
}

}  // namespace track
