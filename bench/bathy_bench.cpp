// Times the bathymetry grid reader on a full 3000 x 3000 grid file against a
// bare loop that only splits the same bytes and converts each number with
// std::from_chars, and prints the ratio; then times the shading of the whole
// grid as one window into an EPS file and, when there is a display, into
// the window.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "inputs.h"
#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "track/io/text/bathy_reader.h"
#include "track/model/grid.h"
#include "track/map/map_prep.h"
#include "track/map/shading.h"

namespace {

namespace fs = std::filesystem;
using bench::cpu_seconds;
using bench::wall_seconds;

constexpr int kN = bench::kBigN;
constexpr int kRuns = 5;

template <class F>
double timed(F&& f) {
    const double t0 = cpu_seconds();
    f();
    return cpu_seconds() - t0;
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

// Standard output to /dev/null while this lives: the program's own lines
// (the title echo, the "Open" line) would clutter the figures.
class Silenced {
public:
    Silenced() : saved_(::dup(1)), null_(::open("/dev/null", O_WRONLY)) {
        std::fflush(stdout);
        ::dup2(null_, 1);
    }
    ~Silenced() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(null_);
        ::close(saved_);
    }

private:
    int saved_, null_;
};

// The reader against the bare pass over the grid file g.bathy in the
// working folder; grid is left holding the grid.
void time_reader(track::BathyGrid& grid) {
    long long count = 0;
    double sink = 0.0;
    // Interleaved rounds, best of each: both see the same page cache and load.
    double bare = 1e30, reader = 1e30;
    {
        Silenced quiet;
        for (int r = 0; r < kRuns; ++r) {
            bare = std::min(bare, timed([&] { sink += bench::bare_pass("g.bathy", count); }));
            miscli::Notes notes;
            reader = std::min(reader, timed([&] { track::rdxymap("g.bathy", grid, notes); }));
        }
    }
    std::printf("bare from_chars pass: %.3f s cpu (%lld numbers, sum %.0f)\n", bare, count, sink);
    std::printf("rdxymap:              %.3f s cpu\n", reader);
    std::printf("ratio rdxymap / bare: %.2f\n", reader / bare);
}

// The EPS fills ("} ufill" lines) of the file.
long long count_fills(const char* file) {
    long long fills = 0;
    std::FILE* e = std::fopen(file, "r");
    char buf[256];
    while (e && std::fgets(buf, sizeof buf, e))
        if (std::strncmp(buf, " } ufill", 8) == 0) ++fills;
    if (e) std::fclose(e);
    return fills;
}

// The shading of the whole grid as one window, into EPS and, when there is
// a display, into the window; in the working folder.
void time_shading(track::BathyGrid& grid) {
    const track::MapLimits m{grid.lon0, grid.lon0 + static_cast<float>(kN - 1) * grid.dlon, grid.lat0,
                             grid.lat0 + static_cast<float>(kN - 1) * grid.dlat};
    char orient = '\0';
    const qpl::MapFrame f = qpl::map_size(m.lonmin, m.lonmax, m.latmin, m.latmax, orient);
    const track::BathyWindow w = track::cut_window(grid, m);
    double eps = 0.0;
    {
        Silenced quiet;
        eps = shading_pass('H', grid, w, f, m, orient);
    }
    std::printf("shading %d x %d into EPS: %.3f s wall, %.1f MB, %lld fills\n", w.ni, w.nj, eps,
                static_cast<double>(fs::file_size("OUT01.EPS")) / 1e6, count_fills("OUT01.EPS"));
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
        const double screen = shading_pass('S', grid, w, f, m, orient);
        std::printf("shading %d x %d into the window: %.3f s wall\n", w.ni, w.nj, screen);
    } else {
        std::printf("shading into the window: no display (run under xvfb-run)\n");
    }
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("bathy_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "g.bathy";
    bench::write_grid(file, bench::big_grid());
    const auto bytes = fs::file_size(file);
    std::printf("grid file: %d x %d, %.1f MB\n", kN, kN, static_cast<double>(bytes) / 1e6);

    auto grid = std::make_unique<track::BathyGrid>();
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    time_reader(*grid);
    time_shading(*grid);
    fs::current_path(old);
    fs::remove_all(dir);
    return 0;
}
