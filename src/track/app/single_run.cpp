// A run with the dialogue's answers given in advance (the command line):
// the mission read once, one picture planned, its files written or the
// map shown in the window; or every dive's files (archive.h).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "miscli/note.h"
#include "track/app/archive.h"
#include "track/app/driver.h"
#include "track/app/mission.h"
#include "track/app/output_formats.h"
#include "track/app/picture.h"
#include "track/io/text/targets_reader.h"
#include "track/isolate/child.h"
#include "track/model/route_check.h"
#include "track/sources/bathy_source.h"

namespace track {

namespace {

// Options that do nothing in this run, each said once as a warning: a
// picture option none of the outputs takes, --jobs without --each-dive;
// and a --year before 1900.
void note_unused_options(const miscli::Console& console, const Request& r) {
    std::vector<const OutputFormat*> formats;
    for (const std::string& out : r.outputs)
        formats.push_back(out == "-" ? find_output_format_named(r.stdout_format) : find_output_format(out));
    const auto any = [&](bool (*takes)(const OutputFormat&)) {
        return std::any_of(formats.begin(), formats.end(), [&](const OutputFormat* f) { return f && takes(*f); });
    };
    // Without -o the window shows the map, with its title under --annotate.
    const bool files = !r.outputs.empty();
    miscli::Notes unused;
    if (r.fit != Request::Fit::automatic && !any([](const OutputFormat& f) { return f.takes_fit(); }))
        unused.push_back(miscli::Note::option_unused("--fit"));
    if (r.annotate && files && !any([](const OutputFormat& f) { return f.kind == OutputKind::picture; }))
        unused.push_back(miscli::Note::option_unused("--annotate"));
    if (r.mission_extent && files && !any([](const OutputFormat& f) { return f.uses_map(); }))
        unused.push_back(miscli::Note::option_unused("--extent"));
    if (r.size_given && !any([](const OutputFormat& f) { return f.takes_size(); }))
        unused.push_back(miscli::Note::option_unused("--size"));
    if (r.jobs > 0 && !r.each_dive) unused.push_back(miscli::Note::option_unused("--jobs"));
    if (r.year && *r.year < 1900) unused.push_back(miscli::Note::year_early(*r.year));
    console.notes(unused);
}

// --year when the mission's files carry their own times.
void note_unused_year(const miscli::Console& console, const Mission& m, const Request& r) {
    if (!r.year) return;
    const int n = stored_dives(m.dives);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (std::isfinite(m.dives.start_time[k]) || std::isfinite(m.dives.end_time[k])) {
            console.notes({miscli::Note::year_unused(m.name())});
            return;
        }
    }
}

// The pilot's targets of --targets, started at --target's.
std::optional<Route> read_route(const Request& r) {
    if (r.targets.empty()) return std::nullopt;
    Route route = read_targets(r.targets);
    if (!r.target.empty()) start_route_at(route, r.targets, r.target);
    return route;
}

// The targets that lie far from every dive of the mission, each said:
// most likely a slip in the targets file.
void note_far_targets(const miscli::Console& console, const Mission& m, const Request& r) {
    if (m.route) console.notes(far_target_notes(*m.route, m.dives, r.targets));
}

// The range and the three numbers of the request, with the dialogue's
// checks: a range the dialogue would ask again ends the run with its line.
Selection selection_of(const Mission& m, const Request& r) {
    Selection sel{r.all_dives ? 1 : r.first, r.all_dives ? m.dives.ndive : r.last, per_cms(r.inches_per_ms),
                  skip_of(r.skip), r.per_label};
    if (const auto refusal = check_range(m.dives, sel)) throw *refusal;
    return sel;
}

// What a single run keeps: its plot and the grid's storage.
struct SingleRun {
    qpl::Plot plot;
    BathyGrid grid;  // 36 MB: kept off the stack
};

// The plan of the request's picture: the map of the selection, or of
// every dive of the file under --extent mission, over its bathymetry.
Plan plan_of(SingleRun& run, const Mission& m, const Selection& sel, const Request& r,
             std::optional<qpl::Orientation>& orient, const miscli::Console& console, const miscli::InputName& bathy) {
    const int first = r.mission_extent ? 1 : sel.first;
    const int last = r.mission_extent ? m.dives.ndive : sel.last;
    return plan_picture(m, sel, first, last, orient, r.annotate, run.grid, [&](const MapLimits& limits) {
        return with_notes(console, [&](miscli::Notes& notes) { return read_bathy(bathy, limits, run.grid, notes); });
    });
}

}  // namespace

void run(const Request& r) {
    auto run = std::make_unique<SingleRun>();
    const miscli::Console console = miscli::Console::command(r.quiet);
    const miscli::InputName bathy = miscli::InputName::whole(r.bathy_name);
    if (r.outputs.empty()) {
        isolate::start_readers();  // before the window kit's threads, as in the dialogue
        run->plot.plprepare();
    }
    // Written to a file, the run keeps one thread: the reader processes
    // are started by the first netCDF-4 file, if any, and a run that reads
    // none forks nothing.
    note_unused_options(console, r);
    auto m = std::make_unique<Mission>();
    m->sci = miscli::InputName::whole(r.sci_name);
    m->route = read_route(r);
    m->year = r.year;
    m->reading.sensor_cache = r.sensor_cache;
    // A run after each dive of a mission draws every whole dive of a file
    // still being written (or cut in its transfer), and says what it left.
    m->reading.damaged = DamagedDive::leave_out;
    read_mission(*m, console);
    note_far_targets(console, *m, r);
    Selection sel = selection_of(*m, r);
    note_unused_year(console, *m, r);
    for (int i = 0; i < r.smooth; ++i) smooth_currents(*m);
    if (r.each_dive) {
        write_each_dive(*m, sel, r, bathy, console);
        return;
    }
    std::optional<qpl::Orientation> orient = r.orient;
    Plan p = plan_of(*run, *m, sel, r, orient, console, bathy);
    if (!r.outputs.empty()) {
        write_outputs(run->plot, *m, p, r);
        return;
    }
    while (show(run->plot, *m, p)) {
        // R: the file read again, the range and the numbers asked at the
        // console as the dialogue asks them.
        auto again = std::make_unique<Mission>();
        again->sci = m->sci;
        again->route = std::move(m->route);
        again->year = m->year;
        again->reading = m->reading;
        m = std::move(again);
        read_mission(*m, console);
        p = plan_of(*run, *m, ask_selection(*m), r, orient, console, bathy);
    }
}

}  // namespace track
