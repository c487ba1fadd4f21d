// The benchmark of the whole program: writes its inputs into a work folder,
// runs the real track binary through its dialogue (answers written to its
// standard input as each prompt appears) and times it against a bare
// from_chars pass over the same grid file, times the shading of a
// worst-case grid into a hard copy, and, when a display is there, times the
// first picture in the window. Prints one table of medians.
//
// usage: track_bench TRACK-BINARY WORK-FOLDER [ROUNDS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "inputs.h"
#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "track/io/text/bathy_reader.h"
#include "track/model/grid.h"
#include "track/map/map_prep.h"
#include "track/map/shading.h"

extern char** environ;

namespace {

// The plot context every drawing of these benchmarks goes to.
qpl::Plot plot;

using bench::fs::path;
using bench::wall_seconds;

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// --- The real program, driven through its dialogue --------------------------

struct Answer {
    std::string prompt;  // a piece of the console line that asks for it
    std::string text;    // written with a line end when that line appears
};

struct RunResult {
    double start = 0.0;              // wall clock at the fork
    std::vector<double> answered;    // wall clock just before each answer was written
    double exit = 0.0;               // wall clock when the program had ended
    double cpu = 0.0;                // user + system time of the program
    double max_rss_mb = 0.0;         // peak resident memory
    int status = -1;
    std::string output;
};

class Program {
public:
    // Starts track in folder dir; with_display false takes DISPLAY and
    // WAYLAND_DISPLAY out of its environment (the console stands in for the
    // window).
    Program(const path& binary, const path& dir, bool with_display) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) {
            const std::string_view v(*e);
            if (!with_display && (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY="))) continue;
            env.push_back(*e);
        }
        env.push_back(nullptr);
        const std::string bin = binary.string();
        const std::string err = (dir / "stderr.txt").string();
        // posix_spawn, not fork: a forked copy of this process would make
        // every later write to its 36 MB grid a copy-on-write fault.
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
        char* argv[] = {const_cast<char*>(bin.c_str()), nullptr};
        result_.start = wall_seconds();
        const int rc = ::posix_spawn(&pid_, bin.c_str(), &fa, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) throw std::runtime_error("cannot start " + bin);
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Program() {
        if (to_ >= 0) ::close(to_);
        if (from_ >= 0) ::close(from_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Answers each prompt as it appears on the program's output.
    void answer(const std::vector<Answer>& script) {
        std::size_t seen = 0;
        for (const Answer& a : script) {
            for (;;) {
                const std::size_t at = result_.output.find(a.prompt, seen);
                if (at != std::string::npos) {
                    seen = at + a.prompt.size();
                    break;
                }
                if (!read_some(-1)) throw std::runtime_error("track ended before \"" + a.prompt + "\":\n" + result_.output);
            }
            const std::string line = a.text + "\n";
            result_.answered.push_back(wall_seconds());
            if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                throw std::runtime_error("cannot answer track");
        }
    }

    double answered_at_last() const { return result_.answered.back(); }

    // Reads the rest of the output and waits for the end of the program.
    RunResult finish() {
        while (read_some(-1)) {
        }
        return reap();
    }

    // Ends the program (it waits in its window) and collects it.
    RunResult stop() {
        ::kill(pid_, SIGTERM);
        return reap();
    }

private:
    bool read_some(int timeout_ms) {
        pollfd p{from_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(from_, buf, sizeof buf);
        if (n <= 0) return false;
        result_.output.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    RunResult reap() {
        int status = 0;
        rusage ru{};
        ::wait4(pid_, &status, 0, &ru);
        result_.exit = wall_seconds();
        pid_ = -1;
        result_.status = status;
        result_.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                      static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
        result_.max_rss_mb = static_cast<double>(ru.ru_maxrss) * 1024.0 / 1e6;
        return result_;
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    RunResult result_;
};

struct Mission {
    std::string sci, bathy;
    int ndive;
};

// The dialogue up to and including the last answer before the drawing.
std::vector<Answer> dialogue(const Mission& m) {
    return {{"Name *.SCI file", m.sci},
            {"Name bathymetry file", m.bathy},
            {"give first,last dive", "1 " + std::to_string(m.ndive)},
            {"Give inches per m/s", "2.0"},
            {"Give number of vectors to skip", "0"},
            {"Give number of velocity vectors per dive label", "10"}};
}

const std::string kCommandPrompt = "(H)ardcopy, (S)mooth, (R)estart or (Q)uit";

// A headless run that ends with a hard copy.
RunResult hard_copy_run(const path& binary, const path& dir, const Mission& m) {
    bench::fs::remove(dir / "OUT01.EPS");
    Program p(binary, dir, false);
    auto script = dialogue(m);
    script.push_back({kCommandPrompt, "H"});
    p.answer(script);
    RunResult r = p.finish();
    if (r.status != 0 || !bench::fs::exists(dir / "OUT01.EPS"))
        throw std::runtime_error("the hard-copy run failed:\n" + r.output);
    bench::fs::remove(dir / "OUT01.EPS");
    return r;
}

// --- The window, watched from outside through the X server ------------------

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The top-level window titled "QPL Graphics", if it is on the screen.
std::optional<Window> find_window(Display* d) {
    Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned k = 0; k < n && !found; ++k) {
        char* name = nullptr;
        if (XFetchName(d, kids[k], &name) && name) {
            if (std::strcmp(name, "QPL Graphics") == 0) found = kids[k];
            XFree(name);
        }
    }
    if (kids) XFree(kids);
    return found;
}

// Pixels of a few whole rows across the window (a fifth, two fifths, ...
// of its height): the map's shading crosses them. Empty when the window is
// not (yet) viewable.
std::vector<std::uint32_t> sample_rows(Display* d, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 10 || a.height < 10) return {};
    std::vector<std::uint32_t> px;
    px.reserve(static_cast<std::size_t>(a.width) * 4);
    for (int k = 1; k <= 4; ++k) {
        XImage* img = XGetImage(d, w, 0, a.height * k / 5, static_cast<unsigned>(a.width), 1, AllPlanes, ZPixmap);
        if (!img) return {};
        for (int x = 0; x < a.width; ++x) px.push_back(static_cast<std::uint32_t>(XGetPixel(img, x, 0) & 0xffffff));
        XDestroyImage(img);
    }
    return px;
}

struct Sample {
    double t;
    std::vector<std::uint32_t> px;
};

// Time from the last dialogue answer until the window shows its picture:
// the rows are sampled about every millisecond for `watch` seconds; the
// picture is the last sample (it must hold something besides white), and
// the time is that of the first sample that shows it. The window shows the
// whole picture at once, so the first sample equal to the last is the
// first picture. Returns a negative value when no picture was seen.
double first_picture(Display* d, const path& binary, const path& dir, const Mission& m, double watch,
                     double& resolution) {
    Program p(binary, dir, true);
    p.answer(dialogue(m));
    std::vector<Sample> samples;
    Window w = 0;  // 0: not found yet
    const double t0 = p.answered_at_last();
    while (wall_seconds() - t0 < watch) {
        if (!w) w = find_window(d).value_or(0);
        const double t = wall_seconds();
        if (w) {
            samples.push_back({t, sample_rows(d, w)});
            // Not viewable (or gone: the kit may replace a window it made
            // while starting): look for the window again next time.
            if (samples.back().px.empty()) w = 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    p.stop();
    std::vector<double> gaps;
    for (std::size_t k = 1; k < samples.size(); ++k) gaps.push_back(samples[k].t - samples[k - 1].t);
    resolution = median(gaps);
    if (samples.empty() || samples.back().px.empty()) return -1.0;
    const auto& final_px = samples.back().px;
    const auto white = std::count(final_px.begin(), final_px.end(), 0xffffffu);
    if (static_cast<double>(white) > 0.99 * static_cast<double>(final_px.size())) return -1.0;
    for (const Sample& s : samples) {
        if (s.px.size() != final_px.size()) continue;
        std::size_t same = 0;
        for (std::size_t k = 0; k < s.px.size(); ++k) same += s.px[k] == final_px[k];
        if (static_cast<double>(same) >= 0.999 * static_cast<double>(s.px.size())) return s.t - t0;
    }
    return -1.0;
}

// Fills in a hard copy: each ends with the line " } ufill".
long long count_fills(const path& file) {
    static constexpr std::string_view kEnd = " } ufill\n";
    std::FILE* e = std::fopen(file.c_str(), "rb");
    if (!e) return 0;
    std::vector<char> buf(std::size_t{1} << 20);
    std::size_t carry = 0, n;
    long long fills = 0;
    while ((n = std::fread(buf.data() + carry, 1, buf.size() - carry, e)) > 0) {
        const std::string_view s(buf.data(), carry + n);
        std::size_t at = 0;
        for (std::size_t f = s.find(kEnd); f != std::string_view::npos; f = s.find(kEnd, at)) {
            ++fills;
            at = f + kEnd.size();
        }
        // The tail that may hold the start of a marker goes to the next chunk.
        const std::size_t keep = std::min(kEnd.size() - 1, s.size() - at);
        std::memmove(buf.data(), s.data() + s.size() - keep, keep);
        carry = keep;
    }
    std::fclose(e);
    return fills;
}

// --- The table -------------------------------------------------------------

// The system's load averages (1, 5, 15 minutes), as a text.
std::string load_average() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    double a = 0.0, b = 0.0, c = 0.0;
    const bool ok = f && std::fscanf(f, "%lf %lf %lf", &a, &b, &c) == 3;
    if (f) std::fclose(f);
    if (!ok) return "?";
    char s[48];
    std::snprintf(s, sizeof s, "%.1f %.1f %.1f", a, b, c);
    return s;
}

void row(const char* what, const std::string& value, const std::string& goal = "", const char* verdict = "") {
    std::printf("| %-58s | %-26s | %-11s | %-6s |\n", what, value.c_str(), goal.c_str(), verdict);
}

std::string fmt(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

std::string fmt2(const char* f, double a, double b) {
    char s[64];
    std::snprintf(s, sizeof s, f, a, b);
    return s;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// --- The steps -------------------------------------------------------------

// The bare pass, the reader alone and the whole headless run, over the
// 3000 x 3000 grid, a round of each at a time.
struct GridRounds {
    std::vector<double> bare_cpu, bare_wall, parse_cpu, run_cpu, run_wall, last_to_copy, key_to_copy, rss;
};

// 1. The rounds in interleaved order, so that all see the same page cache
// and load; grid is left holding the big grid.
GridRounds grid_rounds(const bench::Setup& setup, const path& big, const Mission& mission,
                       track::BathyGrid& grid) {
    std::fprintf(stderr, "grid parse and whole hard-copy runs, %d rounds\n", setup.rounds);
    GridRounds g;
    long long count = 0;
    double sink = 0.0;
    for (int r = 0; r < setup.rounds; ++r) {
        double c0 = bench::cpu_seconds(), w0 = wall_seconds();
        sink += bench::bare_pass(big, count);
        g.bare_cpu.push_back(bench::cpu_seconds() - c0);
        g.bare_wall.push_back(wall_seconds() - w0);
        {
            c0 = bench::cpu_seconds();
            miscli::Notes notes;  // the title, noted and not printed
            track::rdxymap(big.string(), grid, notes);
            g.parse_cpu.push_back(bench::cpu_seconds() - c0);
        }
        const RunResult run = hard_copy_run(setup.binary, setup.work, mission);
        g.run_cpu.push_back(run.cpu);
        g.run_wall.push_back(run.exit - run.start);
        g.last_to_copy.push_back(run.exit - run.answered.at(5));
        g.key_to_copy.push_back(run.exit - run.answered.at(6));
        g.rss.push_back(run.max_rss_mb);
    }
    if (count != static_cast<long long>(bench::kBigN) * (bench::kBigN + 2) + 3)
        std::fprintf(stderr, "bare pass read %lld numbers (sum %.0f)\n", count, sink);
    return g;
}

// The worst case: shading alone into a hard copy, in this process.
struct WorstCase {
    std::vector<double> wall;
    double mb = 0.0;
    long long fills = 0;
};

// 2. Up to three rounds of the worst-case grid's shading, in a folder of
// its own under work.
WorstCase worst_case(const bench::Setup& setup, const path& worst, track::BathyGrid& grid) {
    const int rounds = std::min(setup.rounds, 3);
    std::fprintf(stderr, "worst-case shading, %d rounds\n", rounds);
    WorstCase w;
    const path dir = setup.work / "shading";
    bench::fs::create_directories(dir);
    const path old = bench::fs::current_path();
    bench::fs::current_path(dir);
    const bench::ShadingCase sc = bench::whole_grid_shading(worst, grid);
    static const float levels[] = {0.0f, 200.0f, 1500.0f};
    for (int r = 0; r < rounds; ++r) {
        bench::fs::remove("OUT01.EPS");
        double t0;
        {
            bench::Quiet q;
            t0 = wall_seconds();
            if (!plot.plopen(qpl::DeviceKind::hard_copy, *sc.orient)) throw std::runtime_error("no hard copy");
            track::pix_cnt(plot, grid, sc.window, levels, sc.frame, sc.limits);
            plot.plclosnow();
        }
        w.wall.push_back(wall_seconds() - t0);
    }
    w.mb = static_cast<double>(bench::fs::file_size("OUT01.EPS")) / 1e6;
    w.fills = count_fills("OUT01.EPS");
    bench::fs::remove("OUT01.EPS");
    bench::fs::current_path(old);
    return w;
}

// The realistic case's whole runs, and the first picture in the window
// of it and of the big case (when there is a display).
struct Realistic {
    std::vector<double> coast_wall, coast_first, big_first;
    double resolution = 0.0;
    bool windows = false;
};

// 3. The realistic case: whole headless runs, then the window.
Realistic realistic(const bench::Setup& setup, const Mission& coast, const Mission& big) {
    std::fprintf(stderr, "realistic case, %d rounds\n", setup.rounds);
    Realistic c;
    for (int r = 0; r < setup.rounds; ++r) {
        const RunResult run = hard_copy_run(setup.binary, setup.work, coast);
        c.coast_wall.push_back(run.exit - run.start);
    }
    // One connection for all rounds: the server may reset whenever its last
    // client leaves, and refuse connections meanwhile.
    const char* display = std::getenv("DISPLAY");
    Display* x = display && *display ? XOpenDisplay(nullptr) : nullptr;
    c.windows = x != nullptr;
    if (!c.windows) return c;
    XSetErrorHandler(ignore_x_errors);
    for (int r = 0; r < setup.rounds; ++r) {
        double res = 0.0;
        c.coast_first.push_back(first_picture(x, setup.binary, setup.work, coast, 2.5, res));
        c.resolution = std::max(c.resolution, res);
    }
    for (int r = 0; r < setup.rounds; ++r) {
        double unused = 0.0;
        c.big_first.push_back(first_picture(x, setup.binary, setup.work, big, 4.0, unused));
    }
    XCloseDisplay(x);
    return c;
}

// The table's rows of the big grid and of the worst case.
void grid_rows(const GridRounds& g, const WorstCase& w, double big_mb) {
    const double bare = median(g.bare_cpu);
    const double whole = median(g.run_cpu);
    const double whole_wall = median(g.run_wall);
    const double peak = *std::max_element(g.rss.begin(), g.rss.end());
    const double worst_rate = w.mb / median(w.wall);
    char what[96];
    std::snprintf(what, sizeof what, "bare from_chars pass over the 3000 x 3000 grid (%.0f MB)", big_mb);
    row(what, fmt2("%.3f s cpu, %.3f s wall", bare, median(g.bare_wall)));
    row("grid reader alone (rdxymap), grid parse ratio", fmt2("%.3f s cpu = %.2f x", median(g.parse_cpu),
                                                                median(g.parse_cpu) / bare));
    row("whole headless hard-copy run, 999 dives, 3000 x 3000 grid", fmt2("%.3f s cpu = %.2f x", whole, whole / bare),
        "<= 1.3 x", verdict(whole / bare <= 1.3));
    row("  the same, elapsed", fmt2("%.3f s wall = %.2f x", whole_wall, whole_wall / median(g.bare_wall)), "<= 1.3 x",
        verdict(whole_wall / median(g.bare_wall) <= 1.3));
    row("  from the last dialogue answer to the finished hard copy", fmt("%.3f s wall", median(g.last_to_copy)));
    row("  from the H key to the finished hard copy", fmt("%.3f s wall", median(g.key_to_copy)));
    row("  peak memory (largest of the rounds)", fmt("%.1f MB", peak), "<= 60 MB", verdict(peak <= 60.0));
    std::snprintf(what, sizeof what, "worst-case shading into EPS (%.2f M fills, %.0f MB)",
                  static_cast<double>(w.fills) / 1e6, w.mb);
    row(what, fmt2("%.3f s wall = %.0f MB/s", median(w.wall), worst_rate), ">= 300 MB/s",
        verdict(worst_rate >= 300.0));
}

// The table's rows of the realistic case and of the first pictures.
void realistic_rows(const Realistic& c) {
    row("realistic 541 x 325 grid, 400 dives: whole hard-copy run", fmt("%.3f s wall", median(c.coast_wall)));
    const auto unseen = [](const std::vector<double>& v) { return std::count_if(v.begin(), v.end(), [](double t) { return t < 0.0; }); };
    if (!c.windows) {
        row("realistic: last answer to the first picture", "no display", "<= 100 ms", "-");
    } else if (unseen(c.coast_first) > 0) {
        row("realistic: last answer to the first picture", fmt("not seen in %.0f rounds", static_cast<double>(unseen(c.coast_first))),
            "<= 100 ms", verdict(false));
    } else {
        const double first = median(c.coast_first);
        row("realistic: last answer to the first picture", fmt2("%.0f ms (+- %.1f ms)", first * 1e3, c.resolution * 1e3),
            "<= 100 ms", verdict(first <= 0.1));
    }
    if (c.windows && unseen(c.big_first) == 0)
        row("3000 x 3000, 999 dives: last answer to the first picture", fmt("%.0f ms", median(c.big_first) * 1e3));
}

// 4. The table, with the load average before the rounds and now.
void print_table(const GridRounds& g, const WorstCase& w, const Realistic& c, int rounds, double big_mb,
                 const std::string& load_before) {
    std::printf("\nMedians of %d rounds (worst case: %d); load average before and after: %s / %s\n\n", rounds,
                std::min(rounds, 3), load_before.c_str(), load_average().c_str());
    std::printf("| %-58s | %-26s | %-11s | %-6s |\n", "measure", "result", "goal", "");
    std::printf("|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(28, '-').c_str(),
                std::string(13, '-').c_str(), std::string(8, '-').c_str());
    grid_rows(g, w, big_mb);
    realistic_rows(c);
    std::printf("\n"
                "cpu: user + system time (the program's from wait4, the bare pass's own); wall: start to end.\n"
                "Peak memory: the program's maximum resident set (wait4). Worst case: pix_cnt alone, plopen\n"
                "to plclosnow, into OUT01.EPS on disk; MB/s = file size / time. First picture: from writing\n"
                "the last answer to the program's input until the X server shows the finished picture (rows\n"
                "of the window read about every millisecond; the picture is the last sample, seconds later).\n");
}

}  // namespace

int main(int argc, char** argv) {
    bench::Setup setup;
    if (!bench::parse_setup(argc, argv, setup)) return 2;
    const std::string load_before = load_average();

    // The inputs: each is written once and kept for later runs in the same folder.
    const bench::SharedInputs inputs = bench::make_shared_inputs(setup.work);
    bench::make_once(setup.work, "coast.SCI", [](const path& p) {
        bench::write_mission(p, 400, {{6.9, 44.0}, {8.5, 43.6}, {10.5, 44.1}, {12.9, 43.3}, {13.2, 41.2},
                                      {11.0, 40.6}, {8.8, 41.9}, {7.1, 40.9}});
    });
    const Mission big_mission{"big.SCI", "big.bathy", 999};
    const Mission coast_mission{"coast.SCI", "coast.bathy", 400};
    const double big_mb = static_cast<double>(bench::fs::file_size(inputs.big_grid)) / 1e6;

    auto grid = std::make_unique<track::BathyGrid>();
    const GridRounds g = grid_rounds(setup, inputs.big_grid, big_mission, *grid);
    const WorstCase w = worst_case(setup, inputs.worst_grid, *grid);
    const Realistic c = realistic(setup, coast_mission, big_mission);
    print_table(g, w, c, setup.rounds, big_mb, load_before);
    return 0;
}
