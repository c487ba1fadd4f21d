// Times the bathymetry grid reader on a full 3000 x 3000 grid file against a
// bare loop that only splits the same bytes and converts each number with
// std::from_chars, and prints the ratio; then times the shading of the whole
// grid as one window into an EPS file and, when there is a display, into
// the window.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "qpl/mapframe.h"
#include "qpl/plot.h"
#include "track/bathy_reader.h"
#include "track/grid.h"
#include "track/map_prep.h"
#include "track/shading.h"

namespace {

namespace fs = std::filesystem;

constexpr int kN = track::MXGRID;
constexpr int kRuns = 5;

// A smooth sea floor (a coast in the west, shelf, slope, deep plain with
// ripples and seamounts) as depths with two decimals: about 8 bytes a
// value, some 70 MB in all. The shading then meets runs of realistic length.
double depth(int i, int j) {
    const double x = i / static_cast<double>(kN), y = j / static_cast<double>(kN);
    const double coast = 0.1 + 0.05 * std::sin(9.0 * y) + 0.02 * std::sin(41.0 * y);
    double z = (x - coast) * 9000.0 + 300.0 * std::sin(60.0 * x) * std::cos(47.0 * y);
    const double sx = x - 0.7, sy = y - 0.4;
    z -= 4000.0 * std::exp(-(sx * sx + sy * sy) / 0.004);
    z += 0.37 * ((i * 7919 + j * 104729) % 100);  // decimals that vary
    return std::min(z, 6000.0);
}

void write_grid(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path.string());
    std::fprintf(f, "Benchmark grid %d x %d\n%d %d 0\n", kN, kN, kN, kN);
    for (int i = 0; i < kN; ++i) std::fprintf(f, "%.4f ", -70.0 + i * 0.001);
    std::fputc('\n', f);
    for (int j = 0; j < kN; ++j) std::fprintf(f, "%.4f ", 40.0 - j * 0.001);
    std::fputc('\n', f);
    std::string line;
    char num[32];
    for (int j = 0; j < kN; ++j) {
        line.clear();
        for (int i = 0; i < kN; ++i) {
            const auto [p, ec] = std::to_chars(num, num + sizeof num, depth(i, j), std::chars_format::fixed, 2);
            line.append(num, p);
            line += ' ';
        }
        line.back() = '\n';
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
}

// The bare pass: read(2) through a 1 MiB buffer, split at blanks, commas and
// line ends, from_chars each token.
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

// Processor time of this process: steadier than the wall clock on a
// machine shared with other jobs.
double cpu_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class F>
double timed(F&& f) {
    const double t0 = cpu_seconds();
    f();
    return cpu_seconds() - t0;
}

double wall_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One drawing pass of the shading of the whole grid on device dev.
double shading_pass(char dev, const track::BathyGrid& grid, const track::BathyWindow& w,
                    const qpl::MapFrame& f, const track::MapLimits& m, char orient) {
    static const float levels[] = {0.0f, 200.0f, 1500.0f};
    const double t0 = wall_seconds();
    if (!qpl::plopen(dev, orient)) throw std::runtime_error("no plot");
    track::pix_cnt(grid, w, levels, f, m);
    qpl::plclosnow();
    return wall_seconds() - t0;
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("bathy_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "g.bathy";
    write_grid(file);
    const auto bytes = fs::file_size(file);
    std::printf("grid file: %d x %d, %.1f MB\n", kN, kN, static_cast<double>(bytes) / 1e6);

    long long count = 0;
    double sink = 0.0;
    auto grid = std::make_unique<track::BathyGrid>();
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    // The title echo would clutter the figures.
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    // Interleaved rounds, best of each: both see the same page cache and load.
    double bare = 1e30, reader = 1e30;
    for (int r = 0; r < kRuns; ++r) {
        bare = std::min(bare, timed([&] { sink += bare_pass("g.bathy", count); }));
        reader = std::min(reader, timed([&] { track::rdxymap("g.bathy", *grid); }));
    }
    std::fflush(stdout);
    ::dup2(saved, 1);
    fs::current_path(old);

    std::printf("bare from_chars pass: %.3f s cpu (%lld numbers, sum %.0f)\n", bare, count, sink);
    std::printf("rdxymap:              %.3f s cpu\n", reader);
    std::printf("ratio rdxymap / bare: %.2f\n", reader / bare);

    // The shading of the whole grid as one window.
    const track::MapLimits m{grid->lon0, grid->lon0 + static_cast<float>(kN - 1) * grid->dlon, grid->lat0,
                             grid->lat0 + static_cast<float>(kN - 1) * grid->dlat};
    char orient = '\0';
    const qpl::MapFrame f = qpl::map_size(m.lonmin, m.lonmax, m.latmin, m.latmax, orient);
    const track::BathyWindow w = track::cut_window(*grid, m);
    fs::current_path(dir);
    std::fflush(stdout);
    ::dup2(null, 1);  // the "Open" line
    const double eps = shading_pass('H', *grid, w, f, m, orient);
    std::fflush(stdout);
    ::dup2(saved, 1);
    long long fills = 0;
    {
        std::FILE* e = std::fopen("OUT01.EPS", "r");
        char buf[256];
        while (e && std::fgets(buf, sizeof buf, e))
            if (std::strncmp(buf, " } ufill", 8) == 0) ++fills;
        if (e) std::fclose(e);
    }
    std::printf("shading %d x %d into EPS: %.3f s wall, %.1f MB, %lld fills\n", w.ni, w.nj, eps,
                static_cast<double>(fs::file_size("OUT01.EPS")) / 1e6, fills);
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
        const double screen = shading_pass('S', *grid, w, f, m, orient);
        std::printf("shading %d x %d into the window: %.3f s wall\n", w.ni, w.nj, screen);
    } else {
        std::printf("shading into the window: no display (run under xvfb-run)\n");
    }
    fs::current_path(old);
    ::close(null);
    ::close(saved);

    fs::remove_all(dir);
    return 0;
}
