#include "track/app/mission.h"

#include <algorithm>
#include <cstddef>

#include "miscli/error.h"
#include "miscli/strutil.h"
#include "track/model/gapfill.h"
#include "track/model/smooth.h"
#include "track/sources/science_source.h"

namespace track {

std::string Mission::name() const { return miscli::last_name(sci.path); }

bool range_has_position(const DiveTable& t, int first, int last) {
    for (int d = first; d <= last; ++d) {
        const int i = d - 1;
        if (pos_present(t.lon1[i], t.lat1[i]) || pos_present(t.lon2[i], t.lat2[i])) return true;
    }
    return false;
}

void read_mission(Mission& m, const miscli::Console& console) {
    const auto report =
        with_notes(console, [&](miscli::Notes& notes) { return read_science(m.sci, m.dives, notes, m.reading); });
    if (report) console.failure(*report);
    const std::string& name = m.sci.path;
    if (report && report->failure() == miscli::Failure::no_file) {
        // Asking for a range of a file that cannot be read could never
        // succeed: end here, after the reader's own line.
        throw miscli::Error(miscli::Failure::no_science_file, name);
    }
    if (m.dives.ndive <= 0 || !range_has_position(m.dives, 1, m.dives.ndive))
        throw miscli::Error(miscli::Failure::no_position, name);
    m.kinds = measured_currents(m.dives);
    m.file_flag = m.dives.flag;
    fill(m.dives.u, m.dives.v, m.dives.flag, m.dives.ndive);
    mark_filled(m.dives, m.kinds);
    // The axis is taken from the longitudes as the file gives them.
    m.axis = lon_axis(m.dives);
    put_on_axis(m.dives, m.axis);
    const int n = stored_dives(m.dives);
    for (int i = 0; i < n; ++i) {
        // Whole part toward zero; a time beyond any day number is pinned
        // rather than overflowing the conversion.
        const float t = std::clamp(m.dives.t1[static_cast<std::size_t>(i)], -1.0e9f, 1.0e9f);
        m.day[static_cast<std::size_t>(i)] = static_cast<int>(t);
    }
}

void smooth_currents(Mission& m) {
    if (!m.unsmoothed) m.unsmoothed = m.dives;
    smooth(m.dives.u, m.dives.v, m.dives.flag, m.dives.ndive);
    mark_smoothed(m.dives, m.kinds);
}

}  // namespace track
