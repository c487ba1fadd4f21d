#include "track/app/archive.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "miscli/error.h"
#include "miscli/note.h"
#include "qpl/devices/device.h"
#include "qpl/plot.h"
#include "track/app/output_formats.h"
#include "track/app/output_name.h"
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
    Selection sel;            // the range F..L, and the three numbers
    int last = 0;             // the last dive whose files are written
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

// The memory a worker may take: what the system has available, within
// the limit of the run's control group; nothing when neither is known.
std::optional<long long> available_bytes() {
    std::optional<long long> avail;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    long long kb = 0;
    std::string unit;
    while (meminfo >> key >> kb) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:") avail = kb * 1024;
    }
    std::ifstream max_file("/sys/fs/cgroup/memory.max"), current_file("/sys/fs/cgroup/memory.current");
    long long limit = 0, used = 0;
    if ((max_file >> limit) && (current_file >> used)) {
        const long long left = std::max(0LL, limit - used);
        avail = avail ? std::min(*avail, left) : left;
    }
    return avail;
}

// About what one worker takes: the pixels of its largest picture (the
// surface and what its encoder makes of it, some 8 bytes a pixel; a width
// alone taken at a page's shape), the grid's storage when each picture
// reads its own window, and its plot context and rows.
long long worker_bytes(const Request& r, bool own_grid) {
    constexpr long long kBase = 32LL << 20;
    constexpr long long kPerPixel = 8;
    long long pixels = 0;
    for (const std::string& out : r.outputs) {
        const OutputFormat* f = find_output_format(out);
        if (!f || !f->takes_size()) continue;
        const long long w = r.width_px;
        const long long h = r.height_px > 0 ? r.height_px : std::min<long long>(qpl::kLargestPictureSide, w * 5 / 4);
        pixels = std::max(pixels, w * h);
    }
    return kBase + kPerPixel * pixels + (own_grid ? static_cast<long long>(sizeof(BathyGrid)) : 0);
}

// The number of workers: --jobs, else one per processor; never more than
// the dives, nor than the memory available holds (said when it lowers
// them).
int worker_count(const Request& r, int dives, bool own_grid, const miscli::Console& console) {
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    const int asked = std::clamp(r.jobs > 0 ? r.jobs : cores, 1, std::max(1, dives));
    const auto avail = available_bytes();
    if (!avail) return asked;
    const long long each = worker_bytes(r, own_grid);
    const int fit = static_cast<int>(std::clamp<long long>(*avail / each, 1, asked));
    if (fit < asked) console.notes({miscli::Note::jobs_by_memory(asked, fit, each >> 20, *avail >> 20)});
    return fit;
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
        try {
            throw;
        } catch (const std::system_error& e) {
            // No room for one more thread (its stack, the system's count).
            throw miscli::Error(miscli::Failure::workers_unstarted, std::to_string(workers), e.code().message());
        }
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

void write_each_dive(const Mission& m, const Selection& sel, const Request& asked, const miscli::InputName& bathy_name,
                     const miscli::Console& console) {
    // The files of each dive, and those written once for the whole range.
    Request r = asked;
    Request whole = asked;
    r.outputs.clear();
    whole.outputs.clear();
    for (const std::string& out : asked.outputs) (names_dive(out) ? r.outputs : whole.outputs).push_back(out);
    // The dives whose files are written: all of the range, or those of
    // --write-dives in it.
    const int from = asked.write_first > 0 ? std::max(asked.write_first, sel.first) : sel.first;
    const int to = asked.write_last > 0 ? std::min(asked.write_last, sel.last) : sel.last;
    const auto grid = with_notes(
        console, [&](miscli::Notes& notes) { return std::make_unique<const ManyMapsBathy>(bathy_name, notes); });
    const ManyMapsBathy& bathy = *grid;
    // A netCDF-4 grid is read by a reader process, forked while this
    // process runs one thread.
    if (bathy.read_each_time()) isolate::start_readers();
    prepare_kml_writers();
    Progress progress(std::max(0, to - from + 1), !r.quiet && Progress::on_terminal());
    Archive a(m, r, bathy, console, progress);
    a.sel = sel;
    std::unique_ptr<BathyGrid> mission_grid;
    if (r.mission_extent) {
        mission_grid = std::make_unique<BathyGrid>();
        a.one_map = own_map(a, sel, *mission_grid);
    }
    a.next.store(from);
    a.last = to;
    const int caught = run_workers(a, worker_count(r, to - from + 1, !r.mission_extent, console));
    if (caught != 0) {
        progress.clear();
        std::signal(caught, SIG_DFL);
        std::raise(caught);
    }
    if (a.failure) {
        progress.clear();
        std::rethrow_exception(a.failure);
    }
    if (!whole.outputs.empty()) {
        // As one run of the whole range writes them.
        qpl::Plot plot;
        if (a.one_map) {
            write_outputs(plot, m, *a.one_map, whole);
        } else {
            mission_grid = std::make_unique<BathyGrid>();
            write_outputs(plot, m, own_map(a, sel, *mission_grid), whole);
        }
        a.files.fetch_add(static_cast<long>(whole.outputs.size()));
    }
    progress.finish(a.done.load(), a.files.load());
    if (a.refused.load()) throw miscli::Error(miscli::Failure::dives_refused, {});
}

}  // namespace track
