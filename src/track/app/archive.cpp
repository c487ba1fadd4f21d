#include "track/app/archive.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "miscli/error.h"
#include "miscli/note.h"
#include "qpl/plot.h"
#include "track/app/picture.h"
#include "track/app/progress.h"
#include "track/export/dive_export.h"
#include "track/isolate/child.h"
#include "track/sources/bathy_source.h"

namespace track {

namespace {

// What the workers of an archive run share: read-only once they start,
// but for the counters, the notes said and the first failure.
struct Archive {
    Archive(const Mission& m, const Request& r, const ManyMapsBathy& g, const miscli::Console& c, Progress& p)
        : mission(m), request(r), bathy(g), console(c), progress(p) {}

    const Mission& mission;   // as read, prepared and smoothed
    const Request& request;
    const ManyMapsBathy& bathy;
    const miscli::Console& console;
    Selection sel;            // the dives whose files are written, and the three numbers
    // --extent mission: the one map every picture is drawn on.
    std::optional<Plan> one_map;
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

// What a worker draws with: its own plot context, and the storage of the
// grid's window of its own maps (none when every picture is on one map).
struct Worker {
    qpl::Plot plot;
    std::unique_ptr<BathyGrid> grid;
};

// The notes of a grid read that were not said before.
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
    if (!fresh.empty()) a.progress.aside([&] { a.console.notes(fresh); });
}

// The plan of the range first..last on its own map over the grid's window
// read into grid, as a run of that range alone plans it.
Plan own_map(Archive& a, const Selection& sel, BathyGrid& grid) {
    std::optional<qpl::Orientation> orient = a.request.orient;
    return plan_picture(a.mission, sel, sel.first, sel.last, orient, a.request.annotate, grid,
                        [&](const MapLimits& limits) {
                            miscli::Notes notes;
                            const BathyWindow window = a.bathy.window(limits, grid, notes);
                            say_new(a, notes);
                            return window;
                        });
}

// The files of dive d: those of the range first..d, as its own run writes
// them; false when the range has nothing to draw (said, as its run says
// it, and nothing written).
bool write_dive(Archive& a, Worker& w, int d) {
    Selection sel = a.sel;
    sel.last = d;
    if (const auto refusal = check_range(a.mission.dives, sel)) {
        a.progress.aside([&] { a.console.failure(*refusal); });
        return false;
    }
    if (a.one_map) {
        Plan p = *a.one_map;
        p.sel = sel;
        write_outputs(w.plot, a.mission, p, a.request);
        return true;
    }
    if (!w.grid) w.grid = std::make_unique<BathyGrid>();
    write_outputs(w.plot, a.mission, own_map(a, sel, *w.grid), a.request);
    return true;
}

// One worker: takes the next dive until none is left, the run is
// interrupted or a dive fails (the first failure is kept for the run).
void draw_dives(Archive& a) {
    try {
        const auto w = std::make_unique<Worker>();
        while (!a.stop.load()) {
            const int d = a.next.fetch_add(1);
            if (d > a.sel.last) break;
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

}  // namespace

void write_each_dive(const Mission& m, const Selection& sel, const Request& r, const miscli::InputName& bathy_name,
                     const miscli::Console& console) {
    const auto grid = with_notes(
        console, [&](miscli::Notes& notes) { return std::make_unique<const ManyMapsBathy>(bathy_name, notes); });
    const ManyMapsBathy& bathy = *grid;
    // A netCDF-4 grid is read by a reader process, forked while this
    // process runs one thread.
    if (bathy.read_each_time()) isolate::start_readers();
    prepare_kml_writers();
    Progress progress(sel.last - sel.first + 1, !r.quiet && Progress::on_terminal());
    Archive a(m, r, bathy, console, progress);
    a.sel = sel;
    std::unique_ptr<BathyGrid> mission_grid;
    if (r.mission_extent) {
        mission_grid = std::make_unique<BathyGrid>();
        a.one_map = own_map(a, sel, *mission_grid);
    }
    a.next.store(sel.first);
    const int caught = run_workers(a, worker_count(r, sel.last - sel.first + 1));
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

}  // namespace track
