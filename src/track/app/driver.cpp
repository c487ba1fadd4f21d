#include "track/app/driver.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>

#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <ctime>
#include <exception>
#include <mutex>
#include <span>
#include <memory>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "miscli/atomic_file.h"
#include "miscli/conout.h"
#include "miscli/error.h"
#include "miscli/freeform.h"
#include "miscli/input_name.h"
#include "miscli/note.h"
#include "miscli/scratch_folder.h"
#include "miscli/strutil.h"
#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "qpl/font/text.h"
#include "track/app/output_name.h"
#include "track/app/output_formats.h"
#include "track/app/progress.h"
#include "track/export/dive_export.h"
#include "track/isolate/child.h"
#include "track/model/current_kind.h"
#include "track/report/dive_rows.h"
#include "track/sources/bathy_source.h"
#include "track/model/dives.h"
#include "track/model/gapfill.h"
#include "track/model/grid.h"
#include "track/map/map_prep.h"
#include "track/model/geo.h"
#include "track/model/map_limits.h"
#include "track/map/overlay.h"
#include "track/sources/science_source.h"
#include "track/io/text/targets_reader.h"
#include "track/map/shading.h"
#include "track/map/targets_layer.h"
#include "track/map/annotation.h"
#include "track/model/smooth.h"

namespace track {

namespace {

constexpr std::size_t kNameLen = 40;

// Everything the program keeps for the whole run, set up once.
struct Session {
    miscli::InputName sci{std::string_view{}};  // the dialogue's fields, or whole names
    miscli::InputName bathy{std::string_view{}};
    miscli::Console console;  // the dialogue's, or the command line's
    DiveTable dives;
    CurrentKinds kinds{};    // where each dive's current came from
    std::array<int, MXPR> day{};
    int first = 0, last = 0;
    float inches_per_cms = 0.0f;  // the vector scale
    int skip = 0;            // vectors skipped between two plotted ones
    int per_label = 0;       // plotted vectors per dive label
    BathyGrid grid;
    PreparedMap map;
    std::optional<qpl::Orientation> orient;  // no choice until the first map is sized
    qpl::DeviceKind device = qpl::DeviceKind::screen;
    qpl::Plot plot;          // every drawing of the run
    // The range the map is sized for when it is not first..last (0, 0):
    // the whole mission's, so that the pictures of its dives line up.
    int extent_first = 0, extent_last = 0;
    // The grid the map is shaded from when it is not this session's own
    // (a grid shared by the plot contexts of several threads).
    const BathyGrid* shading_grid = nullptr;
    std::optional<Route> route;  // the pilot's targets (--targets)
    bool annotate = false;       // pictures get a title and the newest position (--annotate)
    std::optional<int> year;     // --year, for the times of the table and the title
    ScienceOptions reading;      // --sensor-cache
};

void prompt(std::string_view text) { (miscli::ConLine() << text).put(); }

// The answer, in its field of 40 columns.
miscli::InputName read_name(std::string_view what) {
    return miscli::InputName(miscli::fixlen(miscli::console_in().read_line(what), kNameLen));
}

miscli::InputName ask_name(std::string_view question, std::string_view what) {
    prompt(question);
    return read_name(what);
}

bool range_has_position(const DiveTable& t, int first, int last) {
    for (int d = first; d <= last; ++d) {
        const int i = d - 1;
        if (pos_present(t.lon1[i], t.lat1[i]) || pos_present(t.lon2[i], t.lat2[i])) return true;
    }
    return false;
}

// Lowers a last dive beyond the file's count; returns nothing for a range
// that can be drawn, else the refusal.
std::optional<miscli::Error> check_range(Session& s) {
    using miscli::Failure;
    if (s.last > s.dives.ndive) s.last = s.dives.ndive;
    if (s.first < 1) return miscli::Error(Failure::range_first_below_one, {});
    if (s.first > s.last) return miscli::Error(Failure::range_first_after_last, {}, std::to_string(s.last));
    if (!range_has_position(s.dives, s.first, s.last))
        return miscli::Error(Failure::range_without_position, std::to_string(s.first), std::to_string(s.last));
    return std::nullopt;
}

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

// The operator gives the vector scale in inches per m/s; the map draws
// currents in cm/s.
float per_cms(float inches_per_ms) { return 0.01f * inches_per_ms; }

// A negative skip is 0; any skip past the table behaves alike (only the
// first dive), so it is kept from overflowing the loop steps.
int skip_of(int answer) { return std::clamp(answer, 0, MXPR); }

// Asks for the first and last dive until the range is one that can be
// drawn; a range that cannot be drawn is refused with one line and asked
// again.
void ask_range(Session& s) {
    auto& in = miscli::console_in();
    for (;;) {
        (miscli::ConLine() << "Of" << s.dives.ndive << " give first,last dive to plot from "
                           << s.sci.shown).put();
        s.first = in.read_int("the first dive (an integer)");
        s.last = in.read_int("the last dive (an integer)");
        in.end_read();
        const auto refusal = check_range(s);
        if (!refusal) return;
        miscli::put_line(refusal->line());  // answered at the console: asked again there
    }
}

// The answers of a request, with the dialogue's checks: a range the
// dialogue would ask again ends the run with the same line.
void take_answers(Session& s, const Request& r) {
    s.first = r.all_dives ? 1 : r.first;
    s.last = r.all_dives ? s.dives.ndive : r.last;
    if (const auto refusal = check_range(s)) throw *refusal;
    s.inches_per_cms = per_cms(r.inches_per_ms);
    s.skip = skip_of(r.skip);
    s.per_label = r.per_label;
}

// Closes the gaps in the currents, marking the dives it fills.
void fill_gaps(Session& s) {
    fill(s.dives.u, s.dives.v, s.dives.flag, s.dives.ndive);
    mark_filled(s.dives, s.kinds);
}

// One smoothing pass over the currents (the S key, --smooth).
void smooth_currents(Session& s) {
    smooth(s.dives.u, s.dives.v, s.dives.flag, s.dives.ndive);
    mark_smoothed(s.dives, s.kinds);
}

// Reads the science file (again after a restart); the dive range and the
// three plotting numbers are asked, or taken from a request; then the gaps
// in the currents are closed.
void read_dives(Session& s, const Request* given = nullptr) {
    const auto report =
        with_notes(s.console, [&](miscli::Notes& notes) { return read_science(s.sci, s.dives, notes, s.reading); });
    if (report) s.console.failure(*report);
    const std::string& name = s.sci.path;
    if (report && report->failure() == miscli::Failure::no_file) {
        // Asking for a range of a file that cannot be read could never
        // succeed: end here, after the reader's own line.
        throw miscli::Error(miscli::Failure::no_science_file, name);
    }
    if (s.dives.ndive <= 0 || !range_has_position(s.dives, 1, s.dives.ndive))
        throw miscli::Error(miscli::Failure::no_position, name);
    s.kinds = measured_currents(s.dives);
    if (given) {
        take_answers(s, *given);
        fill_gaps(s);
        return;
    }
    ask_range(s);
    auto& in = miscli::console_in();
    prompt("Give inches per m/s for velocity scale ");
    s.inches_per_cms = per_cms(in.read_real("inches per m/s (a number)"));
    in.end_read();
    prompt("Give number of vectors to skip between plots ");
    s.skip = in.read_int("the number of vectors to skip (an integer)");
    in.end_read();
    s.skip = skip_of(s.skip);
    prompt("Give number of velocity vectors per dive label ");
    s.per_label = in.read_int("the number of vectors per label (an integer)");
    in.end_read();
    fill_gaps(s);
}

// The range the map is sized for.
std::pair<int, int> extent_of(const Session& s) {
    if (s.extent_first > 0) return {s.extent_first, s.extent_last};
    return {s.first, s.last};
}

// Brings the longitudes into -180..180 and takes each dive's day for the
// track colour: what every map of the mission shares.
void prepare_dives(Session& s) {
    normalize_longitudes(s.dives);
    const int n = stored_dives(s.dives);
    for (int i = 0; i < n; ++i) {
        // Whole part toward zero; a time beyond any day number is pinned
        // rather than overflowing the conversion.
        const float t = std::clamp(s.dives.t1[static_cast<std::size_t>(i)], -1.0e9f, 1.0e9f);
        s.day[static_cast<std::size_t>(i)] = static_cast<int>(t);
    }
}

// The map of the range sized on the page for the dives as they are in
// `dives` (the orientation chosen if none is yet), without its grid.
MapPlacement place(Session& s, const DiveTable& dives) {
    const auto [first, last] = extent_of(s);
    const auto limits = data_limits(dives, first, last);
    if (!limits) {  // ask_range accepts only ranges with a position
        throw miscli::Error(miscli::Failure::dives_without_position, std::to_string(first), std::to_string(last));
    }
    return place_map(dives, first, last, s.inches_per_cms, *limits, s.orient);
}

// Brings the longitudes into -180..180, takes each dive's day for the track
// colour, and sizes the map over its bathymetry.
void prepare(Session& s) {
    prepare_dives(s);
    // The map is sized first (it does not depend on the grid); then only
    // the grid's cells under it are kept.
    const MapPlacement placed = place(s, s.dives);
    s.map.limits = placed.limits;
    s.map.frame = placed.frame;
    s.map.window =
        with_notes(s.console, [&](miscli::Notes& notes) { return read_bathy(s.bathy, placed.limits, s.grid, notes); });
}

// The caption: the shading levels right-aligned in 5 columns each.
std::string caption_text(std::span<const float> levels) {
    std::string text;
    for (float level : levels) {
        const std::string num = std::to_string(std::lround(level));
        text += std::string(num.size() < 5 ? 5 - num.size() : 0, ' ') + num;
    }
    return miscli::fixlen(text, 80);
}

// The pilot's route over the map, the target steered for after the last
// drawn dive emphasised (the switching needs the fixes alone).
void draw_route(Session& s, const Selection& sel) {
    const std::vector<DiveRow> rows =
        dive_rows(s.dives, s.day, s.kinds, sel, s.map.frame, s.map.limits, std::nullopt);
    const std::vector<TargetProgress> p = target_progress(*s.route, rows);
    const std::size_t active = p.empty() ? s.route->first : p.back().target;
    draw_targets(s.plot, *s.route, active, s.map.frame, s.map.limits);
}

constexpr std::array<float, 3> kLevels{0.0f, 200.0f, 1500.0f};

// The picture, on the device of the open plot: shading, frame, caption,
// scale arrow, vectors, track and dive labels, in this order.
void draw_map(Session& s) {
    qpl::Plot& plot = s.plot;
    const auto& f = s.map.frame;
    const auto& m = s.map.limits;
    plot.defcol(kMapColours);
    plot.linwid(15);
    pix_cnt(plot, s.shading_grid ? *s.shading_grid : s.grid, s.map.window, kLevels, f, m);
    plot.color(0);
    qpl::map_axes(plot, m.lonmin, m.lonmax, m.latmin, m.latmax, f.x1in, f.x2in, f.y1in, f.y2in);
    qpl::letter(plot, f.x1in + 0.1f, f.y2in + 0.2f, 0.12f, 0.0f, caption_text(kLevels));
    // The scale arrow keeps the black selected before the frame.
    draw_scale_arrow(plot, f, s.inches_per_cms);
    const Selection sel{s.first, s.last, s.inches_per_cms, s.skip, s.per_label};
    plot.color(kVectorColour);
    plot.linwid(10);
    draw_vectors(plot, s.dives, sel, f, m);
    plot.linwid(20);
    plot.color(1);
    draw_track(plot, s.dives, s.day, sel, f, m);
    plot.color(0);
    plot.linwid(15);
    draw_labels(plot, s.dives, sel, f, m);
    if (s.route) draw_route(s, sel);
}

void annotate_map(Session& s);

// One drawing pass on the device in s.device. Returns false when no
// hard-copy file could be named.
bool draw_pass(Session& s) {
    if (!s.plot.plopen(s.device, *s.orient)) return false;
    draw_map(s);
    if (s.annotate) annotate_map(s);
    return true;
}

// The drawing passes and the command loop. Returns true when the operator
// asks to restart.
bool show(Session& s) {
    s.device = qpl::DeviceKind::screen;
    for (;;) {  // hard copy and smooth re-enter here
        if (!draw_pass(s)) {
            s.device = qpl::DeviceKind::screen;  // no free name: show the map again
            continue;
        }
        if (s.device != qpl::DeviceKind::screen) {
            s.plot.plclose();
            return false;
        }
        // The operator's key, read here once: H, S, R, anything else quits.
        const char key = miscli::ucase(s.plot.getchar("(H)ardcopy, (S)mooth, (R)estart or (Q)uit", 'Q'));
        s.plot.plclosnow();
        if (key == 'H') {
            s.device = qpl::DeviceKind::hard_copy;
        } else if (key == 'S') {
            smooth_currents(s);
            s.device = qpl::DeviceKind::screen;
        } else if (key == 'R') {
            return true;
        } else {
            return false;
        }
    }
}

// The mission's name in the files made for other programs and in a web
// page's title: the science file's or folder's last name.
std::string mission_name(const Session& s) { return miscli::last_name(s.sci.path); }

// What --annotate draws over the map: "MISSION: dives F-L, newest dive N
// ended 2025-08-01 22:58 UTC" (its day of the year where no time is
// known) and a ring at the newest dive's end.
void annotate_map(Session& s) {
    const Selection sel{s.first, s.last, s.inches_per_cms, s.skip, s.per_label};
    const std::vector<DiveRow> rows =
        dive_rows(s.dives, s.day, s.kinds, sel, s.map.frame, s.map.limits, s.year);
    const DiveRow* newest = newest_drawn(rows);
    std::string title = mission_name(s) + ": dives " + std::to_string(s.first) + "-" + std::to_string(s.last);
    if (newest) {
        title += ", newest dive " + std::to_string(newest->dive);
        if (const std::string ended = ended_text(*newest); !ended.empty()) title += " ended " + ended;
    }
    draw_annotation(s.plot, s.map.frame, *s.orient, title, newest ? &newest->segment_end : nullptr);
}

// The per-dive numbers of the drawn dives: made on the first call into
// rows, and kept there for the next.
std::span<const DiveRow> drawn_rows(const Session& s, std::optional<std::vector<DiveRow>>& rows) {
    if (!rows) {
        const Selection sel{s.first, s.last, s.inches_per_cms, s.skip, s.per_label};
        rows = dive_rows(s.dives, s.day, s.kinds, sel, s.map.frame, s.map.limits, s.year);
        if (s.route) add_progress(*rows, *s.route);
    }
    return *rows;
}

// Every output of the request from the one reading of the mission and the
// grid, each by the writer of its format: each file is complete before any
// replaces its old one. The output for standard output is written whole to
// a scratch file first and sent after the others are in place, so that a
// failure sends nothing.
void write_outputs(Session& s, const Request& r) {
    miscli::CommitGroup together;
    std::optional<miscli::ScratchFolder> scratch;
    std::string to_stdout;
    std::optional<std::vector<DiveRow>> rows;
    const OutputSource src{s.plot, r, *s.orient, mission_name(s), s.first, s.last, [&s] { draw_map(s); },
                           [&s, &rows] { return drawn_rows(s, rows); },
                           s.map.frame, kLevels, s.route ? &*s.route : nullptr,
                           s.annotate ? std::function<void()>([&s] { annotate_map(s); }) : std::function<void()>()};
    for (const std::string& pattern : r.outputs) {
        if (pattern == "-") {
            scratch.emplace();
            to_stdout = scratch->path() + "/out" + r.stdout_format;
            output_format(to_stdout).write(src, to_stdout);
            continue;
        }
        const std::string path = output_name(pattern, s.last);
        output_format(path).write(src, path);
    }
    together.publish();
    if (!to_stdout.empty()) miscli::send_file(to_stdout, STDOUT_FILENO, "standard output");
}

// Options that none of the outputs uses, each said once.
void note_unused_options(Session& s, const Request& r) {
    miscli::Notes unused;
    if (r.fit != Request::Fit::automatic) {
        bool used = false;
        for (const std::string& out : r.outputs) {
            const OutputFormat* f = out == "-" ? find_output_format_named(r.stdout_format) : find_output_format(out);
            used = used || (f && f->takes_fit());
        }
        if (!used) unused.push_back(miscli::Note::fit_unused());
    }
    s.console.notes(unused);
}

// --year when the mission's files carry their own times.
void note_unused_year(Session& s, const Request& r) {
    if (!r.year) return;
    const int n = stored_dives(s.dives);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (std::isfinite(s.dives.start_time[k]) || std::isfinite(s.dives.end_time[k])) {
            s.console.notes({miscli::Note::year_unused(mission_name(s))});
            return;
        }
    }
}


// ---- Every dive's files from one read (--each-dive) ----

// What the workers of an archive run share: read-only once they start,
// but for the counters and the first failure.
struct Archive {
    Archive(const Session& b, const Request& r, const ManyMapsBathy& g, Progress& p)
        : base(b), request(r), bathy(g), progress(p) {}

    const Session& base;      // the mission as read, prepared and smoothed
    // The dives the maps are sized for: as read, before smoothing (as a
    // single run sizes its map before it smooths).
    const DiveTable* placing = nullptr;
    const Request& request;
    const ManyMapsBathy& bathy;
    int first = 0, last = 0;  // the dives whose files are written
    // --extent mission: every map is the whole range's, on base's grid.
    bool one_map = false;
    Progress& progress;

    std::atomic<int> next{0};     // the next dive to take
    std::atomic<int> done{0};     // dives ended, written or refused
    std::atomic<long> files{0};   // files written
    std::atomic<int> working{0};  // workers not yet ended
    std::atomic<bool> stop{false};
    std::atomic<bool> refused{false};  // a dive's range had nothing to draw

    std::mutex said_mutex;
    miscli::Notes said;  // the readers' notes already said
    std::mutex failure_mutex;
    std::exception_ptr failure;  // the first dive that failed
};

// The notes of a worker's grid read that were not said before.
void say_new(Archive& a, const miscli::Notes& notes) {
    miscli::Notes fresh;
    {
        const std::lock_guard<std::mutex> lock(a.said_mutex);
        for (const miscli::Note& n : notes) {
            if (std::find(a.said.begin(), a.said.end(), n) != a.said.end()) continue;
            a.said.push_back(n);
            fresh.push_back(n);
        }
    }
    if (!fresh.empty()) a.progress.aside([&] { a.base.console.notes(fresh); });
}

// A worker's own session: the shared mission copied, its own plot and
// grid storage.
std::unique_ptr<Session> worker_session(const Archive& a) {
    auto w = std::make_unique<Session>();
    const Session& b = a.base;
    w->sci = b.sci;
    w->bathy = b.bathy;
    w->console = b.console;
    w->dives = b.dives;
    w->kinds = b.kinds;
    w->day = b.day;
    w->inches_per_cms = b.inches_per_cms;
    w->skip = b.skip;
    w->per_label = b.per_label;
    w->device = b.device;
    w->route = b.route;
    w->annotate = b.annotate;
    w->year = b.year;
    if (a.one_map) {
        w->map = b.map;
        w->orient = b.orient;
        w->shading_grid = &b.grid;
    }
    return w;
}

// The files of dive d: those of the range first..d, as its own run writes
// them; false when the range has nothing to draw (said, as its run says
// it, and nothing written).
bool write_dive(Archive& a, Session& w, int d) {
    w.first = a.first;
    w.last = d;
    if (const auto refusal = check_range(w)) {
        a.progress.aside([&] { w.console.failure(*refusal); });
        return false;
    }
    if (!a.one_map) {
        w.orient = a.request.orient;
        const MapPlacement placed = place(w, *a.placing);
        w.map.limits = placed.limits;
        w.map.frame = placed.frame;
        miscli::Notes notes;
        w.map.window = a.bathy.window(placed.limits, w.grid, notes);
        say_new(a, notes);
    }
    write_outputs(w, a.request);
    return true;
}

// One worker: takes the next dive until none is left, the run is
// interrupted or a dive fails (the first failure is kept for the run).
void draw_dives(Archive& a) {
    try {
        const auto w = worker_session(a);
        while (!a.stop.load()) {
            const int d = a.next.fetch_add(1);
            if (d > a.last) break;
            if (write_dive(a, *w, d))
                a.files.fetch_add(static_cast<long>(a.request.outputs.size()));
            else
                a.refused.store(true);
            a.done.fetch_add(1);
        }
    } catch (...) {
        a.stop.store(true);
        const std::lock_guard<std::mutex> lock(a.failure_mutex);
        if (!a.failure) a.failure = std::current_exception();
    }
    a.working.fetch_sub(1);
}

// The number of workers: --jobs, else one per processor; never more than
// the dives.
int worker_count(const Request& r, int dives) {
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    return std::clamp(r.jobs > 0 ? r.jobs : cores, 1, std::max(1, dives));
}

// The interrupts a run answers by finishing the dives being written.
sigset_t interrupts() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    return set;
}

// Runs the workers and watches them from this thread: the progress line,
// and an interrupt, which lets every dive being written be finished and no
// other begun. Returns the interrupt, 0 for none.
int run_workers(Archive& a, int workers) {
    const sigset_t set = interrupts();
    sigset_t before;
    // Blocked here, hence in every worker started after: only the wait
    // below takes them.
    pthread_sigmask(SIG_BLOCK, &set, &before);
    std::vector<std::thread> threads;
    a.working.store(workers);
    try {
        for (int i = 0; i < workers; ++i) threads.emplace_back(draw_dives, std::ref(a));
    } catch (...) {
        a.stop.store(true);
        a.working.fetch_sub(workers - static_cast<int>(threads.size()));
        for (std::thread& t : threads) t.join();
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    int caught = 0;
    const timespec tick{0, 100'000'000};
    while (a.working.load() > 0) {
        const int sig = sigtimedwait(&set, nullptr, &tick);
        if (sig > 0 && caught == 0) {
            caught = sig;
            a.stop.store(true);
        }
        a.progress.update(a.done.load());
    }
    for (std::thread& t : threads) t.join();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return caught;
}

// Every dive's outputs from the one reading of the mission and the grid,
// on as many plot contexts as there are workers; each dive's files
// replace their old ones together. An interrupt ends the run as the
// interrupt would, once the dives being written are in place.
void write_each_dive(Session& s, const Request& r) {
    prepare_dives(s);
    std::unique_ptr<const DiveTable> unsmoothed;
    if (r.smooth > 0) unsmoothed = std::make_unique<const DiveTable>(s.dives);
    for (int i = 0; i < r.smooth; ++i) smooth_currents(s);
    const auto grid = with_notes(
        s.console, [&](miscli::Notes& notes) { return std::make_unique<const ManyMapsBathy>(s.bathy, notes); });
    const ManyMapsBathy& bathy = *grid;
    // A netCDF-4 grid is read by a reader process, forked while this
    // process runs one thread.
    if (bathy.read_each_time()) isolate::start_readers();
    prepare_kml_writers();
    Progress progress(s.last - s.first + 1, !r.quiet && Progress::on_terminal());
    Archive a(s, r, bathy, progress);
    a.first = s.first;
    a.last = s.last;
    a.one_map = r.mission_extent;
    a.placing = unsmoothed ? unsmoothed.get() : &s.dives;
    if (a.one_map) {
        s.extent_first = s.first;
        s.extent_last = s.last;
        const MapPlacement placed = place(s, *a.placing);
        s.map.limits = placed.limits;
        s.map.frame = placed.frame;
        miscli::Notes notes;
        s.map.window = bathy.window(placed.limits, s.grid, notes);
        say_new(a, notes);
    }
    a.next.store(a.first);
    const int caught = run_workers(a, worker_count(r, a.last - a.first + 1));
    if (caught != 0) {
        progress.clear();
        std::signal(caught, SIG_DFL);
        std::raise(caught);
    }
    if (a.failure) {
        progress.clear();
        std::rethrow_exception(a.failure);
    }
    progress.finish(a.done.load(), a.files.load());
    if (a.refused.load()) throw miscli::Error(miscli::Failure::dives_refused, {});
}

// The pilot's targets of --targets, started at --target's.
void read_route(Session& s, const Request& r) {
    if (r.targets.empty()) return;
    s.route = read_targets(r.targets);
    if (!r.target.empty()) start_route_at(*s.route, r.targets, r.target);
}

}  // namespace

void run() {
    // The session holds 36 MB of grid: allocate it once, off the stack.
    auto s = std::make_unique<Session>();
    prompt("Name *.SCI file to plot track ");
    // The reader processes are forked by a process started now, while this
    // one runs a single thread: the window kit starts threads of its own.
    isolate::start_readers();
    // The window's set-up (display, fonts) is done while the operator types,
    // so that the first picture follows the last answer quickly.
    s->plot.plprepare();
    s->sci = read_name("the science file name");
    s->bathy = ask_name("Name bathymetry file in \\norla\\archive\\bathym ",
                             "the bathymetry file name");
    for (;;) {  // restart re-enters here
        read_dives(*s);
        prepare(*s);
        if (!show(*s)) return;
    }
}

void run(const Request& r) {
    auto s = std::make_unique<Session>();
    s->sci = miscli::InputName::whole(r.sci_name);
    s->bathy = miscli::InputName::whole(r.bathy_name);
    s->console = miscli::Console::command(r.quiet);
    if (r.outputs.empty()) {
        isolate::start_readers();  // before the window kit's threads, as in the dialogue
        s->plot.plprepare();
    }
    // Written to a file, the run keeps one thread: the reader processes
    // are started by the first netCDF-4 file, if any, and a run that reads
    // none forks nothing.
    s->orient = r.orient;
    s->annotate = r.annotate;
    s->year = r.year;
    s->reading.sensor_cache = r.sensor_cache;
    note_unused_options(*s, r);
    read_route(*s, r);
    read_dives(*s, &r);
    note_unused_year(*s, r);
    if (r.each_dive) {
        write_each_dive(*s, r);
        return;
    }
    if (r.mission_extent) {  // the map of every dive of the file
        s->extent_first = 1;
        s->extent_last = s->dives.ndive;
    }
    prepare(*s);
    for (int i = 0; i < r.smooth; ++i) smooth_currents(*s);
    if (!r.outputs.empty()) {
        write_outputs(*s, r);
        return;
    }
    while (show(*s)) {
        read_dives(*s);
        if (r.mission_extent) s->extent_last = s->dives.ndive;  // the file read again
        prepare(*s);
    }
}

}  // namespace track
