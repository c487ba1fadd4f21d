/*
 * Makes the benchmarks' input files and runs and times the programs that read them. A GridSpec
 * carries a depth function that write_grid calls cell by cell, while write_mission lays dives
 * along a list of waypoints; both are deterministic, so the inputs can be compared between runs.
 * make_once keeps a file that already exists, and the input sets are built through it. run_process
 * then starts a program on such files and returns its wall time, processor time and peak memory,
 * and median condenses the rounds.
 */
#include "inputs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <stdexcept>

#include "track/io/text/bathy_reader.h"

extern char** environ;

namespace bench {

namespace {

std::FILE* create(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path.string());
    return f;
}

// Buffered text may reach the disk only here, so a full disk can show up first as a failing
// fclose; that is why the result is checked.
void close(std::FILE* f, const fs::path& path) {
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path.string());
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Writes the title, the sizes, the longitudes from west to east, the latitudes from north to
// south, then one text line per row of depths. Needs at least one column, because the last blank
// of each line is turned into its newline.
void write_grid(const fs::path& path, const GridSpec& g) {
    std::FILE* f = create(path);
    std::fprintf(f, "%s\n%d %d 0\n", g.title.c_str(), g.nx, g.ny);
    // Coordinates ten to a line, as grid files usually come.
    for (int i = 0; i < g.nx; ++i) std::fprintf(f, "%.4f%c", g.lon_west + i * g.step, i % 10 == 9 ? '\n' : ' ');
    std::fputc('\n', f);
    for (int j = 0; j < g.ny; ++j) std::fprintf(f, "%.4f%c", g.lat_north - j * g.step, j % 10 == 9 ? '\n' : ' ');
    std::fputc('\n', f);
    std::string line;
    char num[32];
    for (int j = 0; j < g.ny; ++j) {
        line.clear();
        for (int i = 0; i < g.nx; ++i) {
            const auto r = std::to_chars(num, num + sizeof num, g.depth(i, j), std::chars_format::fixed, g.decimals);
            line.append(num, r.ptr);
            line += ' ';
        }
        line.back() = '\n';
        std::fwrite(line.data(), 1, line.size(), f);
    }
    close(f, path);
}

// Depth, positive down, from the cell's place as a fraction of the grid. It grows eastward from a
// wavy coast near x = 0.1 and is negative on the land west of it; a seamount 4000 m high stands at
// (0.7, 0.4).
double sea_floor(int i, int j) {
    const double x = i / static_cast<double>(kBigN), y = j / static_cast<double>(kBigN);
    const double coast = 0.1 + 0.05 * std::sin(9.0 * y) + 0.02 * std::sin(41.0 * y);
    double z = (x - coast) * 9000.0 + 300.0 * std::sin(60.0 * x) * std::cos(47.0 * y);
    const double sx = x - 0.7, sy = y - 0.4;
    z -= 4000.0 * std::exp(-(sx * sx + sy * sy) / 0.004);
    // Adds 0 to 36.63 m: cell (1, 0) gives 7919 % 100 = 19, hence 7.03 m. Without it neighbouring
    // depths would vary smoothly.
    z += 0.37 * ((i * 7919 + j * 104729) % 100);  // decimals that vary
    // The slope alone would pass 8000 m at the eastern edge, so the floor is cut flat at 6000 m.
    return std::min(z, 6000.0);
}

GridSpec big_grid() {
    return {"Benchmark grid 3000 x 3000", kBigN, kBigN, -70.0, 40.0, 0.001, 2, sea_floor};
}

GridSpec worst_grid() {
    static constexpr double kClassDepth[4] = {-5.0, 100.0, 300.0, 2000.0};
    // i + j changes by one between neighbours in a row and in a column, so no two touching cells
    // share a depth: row 0 reads -5, 100, 300, 2000, -5 and row 1 starts at 100.
    return {"Worst case: depth class changes at every cell", kBigN, kBigN, -70.0, 40.0, 0.001, 0,
            [](int i, int j) { return kClassDepth[(i + j) % 4]; }};
}

namespace {

// Ragged coast lines of the 541 x 325 grid: lon, lat in degrees.
double coast_north(double lon) {  // land north of this latitude
    return 44.6 + 0.35 * std::sin(1.3 * lon) + 0.12 * std::sin(5.1 * lon + 1.0) + 0.05 * std::sin(17.0 * lon);
}
double coast_west(double lat) {  // land west of this longitude
    return 6.2 + 0.4 * std::sin(2.1 * lat) + 0.15 * std::sin(7.3 * lat + 2.0) + 0.04 * std::sin(23.0 * lat);
}

// Depth in whole metres, positive down, for column i from the west and row j from the north. The
// rounding matters beyond this grid: the global grid casts the negated value to a short, which
// would cut off a fraction.
double coast_depth(int i, int j) {
    const double lon = 5.0 + i / 60.0, lat = 45.4 - j / 60.0;
    // One degree of longitude in km at 42.7 N, the middle of the grid, about 81.7; used for all
    // rows.
    const double km_lon = 111.2 * std::cos(42.7 * kPi / 180.0);
    // Distance offshore in km from the nearer of the two coasts.
    const double s = std::min((coast_north(lon) - lat) * 111.2, (lon - coast_west(lat)) * km_lon);
    double z;
    if (s < 0.0) {
        // 10 km inland gives -253 m; the limit of -1800 m is reached after about 72 km.
        z = std::max(-1800.0, 25.0 * s - 3.0);  // land rising inland
    } else {
        const double shelf = 35.0 + 12.0 * std::sin(0.9 * lon + 0.5 * lat);
        if (s < shelf) {
            // Runs from 5 m at the shore to 200 m at the shelf's edge, where the slope below
            // starts, so the floor has no step there.
            z = 5.0 + 195.0 * std::pow(s / shelf, 0.8);
        } else {
            const double x = std::min(1.0, (s - shelf) / 60.0);
            // A smooth step over 60 km: x = 0.5 gives 1500 m and x = 1 gives 2800 m, level at both
            // ends. The relief is scaled by x so that it vanishes at the shelf's edge.
            z = 200.0 + 2600.0 * (3.0 * x * x - 2.0 * x * x * x);
            z += 180.0 * std::sin(3.1 * lon) * std::cos(4.3 * lat) * x;  // basin floor relief
        }
    }
    // Islands and banks.
    static constexpr double kIsle[][4] = {{9.2, 43.1, 0.25, 2600.0}, {11.8, 41.6, 0.18, 2400.0},
                                          {12.9, 43.9, 0.12, 900.0}, {8.1, 41.2, 0.3, 2000.0}};
    // Each entry is longitude, latitude, radius in degrees and height in metres. A rise of 2600 m
    // on a floor of 2800 m leaves a bank 200 m deep; on a shallower floor it becomes an island.
    for (const auto& k : kIsle) {
        const double dx = (lon - k[0]) / k[2], dy = (lat - k[1]) / k[2];
        z -= k[3] * std::exp(-(dx * dx + dy * dy));
    }
    return std::round(z);
}

}  // namespace

GridSpec coast_grid() {
    return {"Coast, shelf and basin: depths in metres on a one arc minute grid", 541, 325, 5.0, 45.4, 1.0 / 60.0, 0,
            coast_depth};
}

// Writes a science file of ndive dives spread evenly by distance along the waypoints, in
// fixed-width columns. The limit of 999 keeps the dive number within its three columns, and at
// least two waypoints are needed to form a leg.
void write_mission(const fs::path& path, int ndive, const std::vector<Waypoint>& wp, int base_profiles) {
    if (ndive < 1 || ndive > 999 || wp.size() < 2) throw std::runtime_error("bad mission");
    std::vector<double> legs;
    double total = 0.0;
    for (std::size_t k = 1; k < wp.size(); ++k) {
        legs.push_back(std::hypot(wp[k].lon - wp[k - 1].lon, wp[k].lat - wp[k - 1].lat));
        total += legs.back();
    }
    // Finds the point at a fraction of the route's length by using up whole legs: with legs of 3
    // and 1, frac 0.875 is 3.5, which is 0.5 into the second. The last leg takes any rounding
    // excess, and f is capped at its end.
    auto along = [&](double frac) {
        double goal = frac * total;
        for (std::size_t k = 0; k < legs.size(); ++k) {
            if (goal <= legs[k] || k + 1 == legs.size()) {
                const double f = std::min(1.0, goal / legs[k]);
                return Waypoint{wp[k].lon + f * (wp[k + 1].lon - wp[k].lon), wp[k].lat + f * (wp[k + 1].lat - wp[k].lat)};
            }
            goal -= legs[k];
        }
        return wp.back();
    };

    // The fixed seed makes the file repeatable with the same standard library. Each dive draws
    // from this one sequence, so adding or reordering a draw changes everything after it.
    std::mt19937 rnd(20260611);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    std::normal_distribution<double> noise(0.0, 2.0);
    std::FILE* f = create(path);
    std::fprintf(f, "%4d%4d%2d\n", 104, ndive, 4);
    double t = 201.25;
    Waypoint p = along(0.0);
    const double step = total / ndive;
    for (int d = 1; d <= ndive; ++d) {
        // The end is taken from the route and not from the dive's own start, so the jitter of one
        // dive does not pile up in the following ones.
        Waypoint e = along(static_cast<double>(d) / ndive);
        e.lon += 0.1 * step * jitter(rnd);
        e.lat += 0.1 * step * jitter(rnd);
        const double t2 = t + 0.2 + 0.02 * jitter(rnd);
        double u = 4.0 + 6.0 * std::sin(2.0 * kPi * t / 3.1) + noise(rnd);
        double v = -12.0 + 8.0 * std::cos(2.0 * kPi * t / 4.3) + noise(rnd);
        int flag = 0;
        // Both assignments hang on the condition. The noise has been drawn already, so a dive
        // without a current leaves the random sequence as it was.
        if (d % 97 == 0) u = v = -99.9, flag = 9;  // a few dives without a current
        std::fprintf(f, "%3d%5d%8.3f%11.5f%10.5f%8.3f%11.5f%10.5f%6.1f%6.1f%2d\n", d, 500 + 3 * d, t, p.lon, p.lat, t2,
                     e.lon, e.lat, u, v, flag);
        // Varies the number of samples from dive to dive: a base of 142 gives 142 to 171.
        const int nprof = base_profiles + d % 30;
        const double depth = 950.0;
        std::fprintf(f, "%6.1f%4d%-28s%10d\n", depth, nprof, "  sg104 benchmark mission", 0);
        for (int k = 0; k < nprof; ++k) {
            // Each sample sits in the middle of its slice of the depth, so none falls on 0 or 950
            // m.
            const double z = depth * (k + 0.5) / nprof;
            std::fprintf(f, "%6.1f%9.3f%2d%9.3f%2d%9.4f%2d\n", z, 6.0 + 10.0 * std::exp(-z / 120.0), 0,
                         35.0 + 0.6 * (1.0 - std::exp(-z / 300.0)), k == 0 ? 1 : 0,
                         5.2 - 1.5 * (1.0 - std::exp(-z / 400.0)), 0);
        }
        // The next dive starts 0.012 days later and a tenth of a step further on, to the east and
        // slightly south, as if drifted at the surface.
        t = t2 + 0.012;
        p = {e.lon + 0.1 * step, e.lat - 0.05 * step};
    }
    close(f, path);
}

const std::vector<Waypoint>& coast_route() {
    static const std::vector<Waypoint> route{{6.9, 44.0}, {8.5, 43.6}, {10.5, 44.1}, {12.9, 43.3},
                                             {13.2, 41.2}, {11.0, 40.6}, {8.8, 41.9}, {7.1, 40.9}};
    return route;
}

// Both missions follow the same route, so the one with 999 dives has steps about ten times
// shorter.
FullMissions make_full_missions(const fs::path& work) {
    FullMissions m;
    m.coast_grid = make_once(work, "coast.bathy", [](const fs::path& p) { write_grid(p, coast_grid()); });
    m.m100 = make_once(work, "full100.SCI", [](const fs::path& p) { write_mission(p, 100, coast_route(), 142); });
    m.m999 = make_once(work, "full999.SCI", [](const fs::path& p) { write_mission(p, 999, coast_route(), 142); });
    return m;
}

void write_answers(const fs::path& path, const std::string& sci, const std::string& bathy, int ndive,
                   const std::string& key) {
    std::FILE* f = create(path);
    std::fprintf(f, "%s\n%s\n1 %d\n2.0\n0\n10\n", sci.c_str(), bathy.c_str(), ndive);
    // The last line is written only for a non-empty key; without it the answers end after the 10.
    if (!key.empty()) std::fprintf(f, "%s\n", key.c_str());
    close(f, path);
}

// Reads the file in pieces of up to 1 MiB and converts every token after the title to a float,
// returning the sum and setting count. The first read has to contain the whole title line.
double bare_pass(const fs::path& path, long long& count) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    constexpr std::size_t kCap = std::size_t{1} << 20;
    auto buf = std::make_unique<char[]>(kCap);
    std::size_t have = 0;
    double sum = 0.0;
    count = 0;
    // Skip the title line in the first chunk.
    bool title = true;
    for (;;) {
        const ssize_t got = ::read(fd, buf.get() + have, kCap - have);
        const bool eof = got <= 0;
        if (!eof) have += static_cast<std::size_t>(got);
        const char* p = buf.get();
        const char* end = p + have;
        if (title) {
            p = std::find(p, end, '\n') + 1;
            title = false;
        }
        for (;;) {
            while (p < end && (*p == ' ' || *p == ',' || *p == '\n' || *p == '\r')) ++p;
            const char* t = p;
            while (t < end && !(*t == ' ' || *t == ',' || *t == '\n' || *t == '\r')) ++t;
            // A token touching the end of the buffer is complete only at the end of the file.
            // Otherwise "12." stays back, is moved to the front below, and the next read appends
            // its "34".
            if (t == end && !eof) break;  // token may continue in the next chunk
            if (t == p) break;
            float v = 0.0f;
            std::from_chars(p, t, v);
            sum += static_cast<double>(v);
            ++count;
            p = t;
        }
        have = static_cast<std::size_t>(end - p);
        std::memmove(buf.get(), p, have);
        if (eof) break;
    }
    ::close(fd);
    return sum;
}

// Runs argv to its end in dir, with both outputs in log, and throws if it cannot start, is killed
// by a signal or exits non-zero.
ProcessRun run_process(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& log) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // File actions run in the order they are added, so a relative log path is resolved inside dir,
    // and descriptor 2 is copied after 1 already points to the log.
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.push_back(*e);
    env.push_back(nullptr);
    // The spawn call wants writable char pointers, so the strings are copied; args must stay
    // unchanged while cargs points into it.
    std::vector<std::string> args = argv;
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t pid = -1;
    const double t0 = wall_seconds();
    const int started = posix_spawnp(&pid, cargs[0], &fa, nullptr, cargs.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    if (started != 0) throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    rusage ru{};
    // The usage covers this child and the descendants it has waited for, so a shell script's
    // commands count too.
    if (::wait4(pid, &status, 0, &ru) != pid) throw std::runtime_error("lost the process of " + argv[0]);
    ProcessRun r;
    r.wall = wall_seconds() - t0;
    r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    // Linux reports ru_maxrss in KiB: 100000 becomes 102.4 MB.
    r.rss_mb = static_cast<double>(ru.ru_maxrss) * 1024.0 / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string text;
        if (std::FILE* f = std::fopen(log.c_str(), "r")) {
            for (int ch; (ch = std::fgetc(f)) != EOF && text.size() < 4000;) text += static_cast<char>(ch);
            std::fclose(f);
        }
        throw std::runtime_error(argv[0] + " failed in " + dir.string() + ":\n" + text);
    }
    return r;
}

// Sorts its own copy. An even count gives the upper of the two middle values, so 1, 2, 3, 4 yields
// 3; an empty list gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string load_average() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    double a = 0.0;
    const bool ok = f && std::fscanf(f, "%lf", &a) == 1;
    if (f) std::fclose(f);
    if (!ok) return "?";
    char s[24];
    std::snprintf(s, sizeof s, "%.1f", a);
    return s;
}

// Counts this process with all its threads, not its children; their time comes from run_process.
double cpu_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A monotonic clock with an arbitrary zero: only differences mean something, and setting the
// system time does not disturb them.
double wall_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool parse_setup(int argc, char** argv, Setup& s) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TRACK-BINARY WORK-FOLDER [ROUNDS]\n", argv[0]);
        return false;
    }
    // Paths are made absolute because run_process changes the child's folder, where relative ones
    // would point elsewhere.
    s.binary = fs::absolute(argv[1]);
    s.work = fs::absolute(argv[2]);
    s.rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    fs::create_directories(s.work);
    return true;
}

fs::path make_once(const fs::path& work, const char* name, const std::function<void(const fs::path&)>& writer) {
    const fs::path p = work / name;
    // Only existence is tested. After a change to a writer or its arguments the old file has to be
    // deleted to take effect.
    if (!fs::exists(p)) writer(p);
    return p;
}

SharedInputs make_shared_inputs(const fs::path& work) {
    std::fprintf(stderr, "writing the inputs into %s\n", work.c_str());
    SharedInputs in;
    in.big_grid = make_once(work, "big.bathy", [](const fs::path& p) { write_grid(p, big_grid()); });
    in.big_mission = make_once(work, "big.SCI", [](const fs::path& p) {
        write_mission(p, 999, {{-69.3, 39.7}, {-67.3, 39.7}, {-67.3, 39.1}, {-69.3, 39.1}, {-69.3, 38.5},
                               {-67.3, 38.5}, {-67.3, 37.9}, {-69.3, 37.9}, {-69.3, 37.3}, {-67.3, 37.3}});
    });
    in.worst_grid = make_once(work, "worst.bathy", [](const fs::path& p) { write_grid(p, worst_grid()); });
    in.coast_grid = make_once(work, "coast.bathy", [](const fs::path& p) { write_grid(p, coast_grid()); });
    return in;
}

Quiet::Quiet() {
    // Text still buffered belongs to the real output, so it has to leave before descriptor 1 is
    // redirected. The redirection holds for the whole process until the destructor runs.
    std::fflush(stdout);
    saved_ = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
}

Quiet::~Quiet() {
    // Flushed while descriptor 1 still leads to /dev/null; after the restore the buffered text
    // would appear.
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
}

// Fills the caller's grid from the file and then derives limits, frame and window from it, so the
// reading must come first.
ShadingCase whole_grid_shading(const fs::path& grid_file, track::BathyGrid& grid) {
    {
        miscli::Notes notes;  // the title, noted and not printed
        track::rdxymap(grid_file.string(), grid, notes);
    }
    ShadingCase c;
    // The limits run from the first to the last grid point, hence nx - 1 steps: 3000 columns of
    // 0.001 degrees span 2.999.
    c.limits = {grid.lon0, grid.lon0 + static_cast<float>(grid.nx - 1) * grid.dlon, grid.lat0,
                grid.lat0 + static_cast<float>(grid.ny - 1) * grid.dlat};
    const track::MapLimits& m = c.limits;
    c.frame = qpl::map_size(m.lonmin, m.lonmax, m.latmin, m.latmax, c.orient);
    c.window = track::cut_window(grid, m);
    return c;
}

}  // namespace bench
