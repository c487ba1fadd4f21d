// Output formats: the real track binary run from its command line with
// -o FILE for each format, on the realistic case (541 x 325 grid, 100
// dives) and on the 3000 x 3000 grid with 999 dives, and the shading of
// the worst-case grid (a class change at every cell) into each format.
// Prints one table of medians, and which way each PDF and SVG drew its
// shading.
//
// usage: formats_bench TRACK-BINARY WORK-FOLDER [ROUNDS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "inputs.h"
#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "track/io/text/bathy_reader.h"
#include "track/model/grid.h"
#include "track/map/map_prep.h"
#include "track/map/shading.h"

namespace {

// The plot context every drawing of these benchmarks goes to.
qpl::Plot plot;

using bench::fs::path;

const char* const kFormats[] = {"eps", "pdf", "svg", "png"};
// The plot library's device of each format, for the shading alone.
const qpl::DeviceFactory kDevices[] = {qpl::make_eps_device, qpl::make_pdf_device, qpl::make_svg_device,
                                       qpl::make_png_device};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Child {
    double wall = 0.0;     // seconds from fork to exit
    double cpu = 0.0;      // user + system seconds of the child
    double max_rss = 0.0;  // MB
};

// Runs fn in a child process with standard output on /dev/null.
template <class Fn>
Child in_child(Fn fn) {
    std::fflush(nullptr);
    const double t0 = bench::wall_seconds();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        _exit(fn());
    }
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) throw std::runtime_error("wait failed");
    Child c;
    c.wall = bench::wall_seconds() - t0;
    c.max_rss = static_cast<double>(ru.ru_maxrss) / 1024.0;
    c.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("a run failed");
    return c;
}

// The whole program: track OPTIONS -o out SCI BATHY, in the work folder.
Child run_track(const path& binary, const path& work, const std::vector<std::string>& args) {
    return in_child([&] {
        if (chdir(work.c_str()) != 0) return 1;
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        return 127;
    });
}

// Whether the file holds the text, read a piece at a time (a worst-case
// SVG of rectangles is hundreds of megabytes).
bool holds(const path& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    std::string piece(std::size_t{1} << 20, '\0');
    std::string carry;
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const std::string seen = carry + piece.substr(0, static_cast<std::size_t>(in.gcount()));
        if (seen.find(text) != std::string::npos) return true;
        carry = seen.size() < text.size() ? seen : seen.substr(seen.size() - text.size());
    }
    return false;
}

// Whole runs of each format: the realistic case and the 3000 x 3000 case.
struct WholeRuns {
    std::vector<double> coast[4], coast_cpu[4], big[4], big_cpu[4], big_rss[4];
    double coast_size[4] = {}, big_size[4] = {};
};

// 1. Whole runs, formats interleaved within each round so that all see
// the same page cache and load.
WholeRuns whole_runs(const bench::Setup& setup) {
    std::fprintf(stderr, "whole runs, %d rounds\n", setup.rounds);
    WholeRuns w;
    // Each round starts with the next format: a run's place in the round
    // (what ran just before it, what memory it left) weighs on no format
    // more than on another.
    for (int r = 0; r < setup.rounds; ++r) {
        for (int i = 0; i < 4; ++i) {
            const int k = (r + i) % 4;
            const std::string out = std::string("coast.") + kFormats[k];
            const Child c = run_track(setup.binary, setup.work, {"-o", out, "coast100.SCI", "coast.bathy"});
            w.coast[k].push_back(c.wall);
            w.coast_cpu[k].push_back(c.cpu);
            w.coast_size[k] = static_cast<double>(bench::fs::file_size(setup.work / out));
        }
        for (int i = 0; i < 4; ++i) {
            const int k = (r + i) % 4;
            const std::string out = std::string("big.") + kFormats[k];
            const Child c = run_track(setup.binary, setup.work, {"-o", out, "big.SCI", "big.bathy"});
            w.big[k].push_back(c.wall);
            w.big_cpu[k].push_back(c.cpu);
            w.big_rss[k].push_back(c.max_rss);
            w.big_size[k] = static_cast<double>(bench::fs::file_size(setup.work / out));
        }
    }
    return w;
}

// The worst case of each format: the shading alone.
struct WorstRuns {
    std::vector<double> wall[4], rss[4];
    double size[4] = {};
};

// 2. The worst case: the shading alone, from opening the file to the
// file in place, each in a child process for its own peak memory.
WorstRuns worst_runs(const bench::Setup& setup, const path& worst_grid) {
    const int worst_rounds = std::min(setup.rounds, 3);
    std::fprintf(stderr, "worst-case shading, %d rounds\n", worst_rounds);
    auto grid = std::make_unique<track::BathyGrid>();
    const bench::ShadingCase sc = bench::whole_grid_shading(worst_grid, *grid);
    static const float levels[] = {0.0f, 200.0f, 1500.0f};
    WorstRuns w;
    for (int r = 0; r < worst_rounds; ++r) {
        for (int k = 0; k < 4; ++k) {
            const path out = setup.work / (std::string("worst.") + kFormats[k]);
            const Child c = in_child([&] {
                try {
                    plot.plopen_file(kDevices[k], out.string(), *sc.orient, 1058, 894);
                    track::pix_cnt(plot, *grid, sc.window, levels, sc.frame, sc.limits);
                    plot.plclosnow();
                } catch (...) {
                    return 1;
                }
                return 0;
            });
            w.wall[k].push_back(c.wall);
            w.rss[k].push_back(c.max_rss);
            w.size[k] = static_cast<double>(bench::fs::file_size(out));
            if (k == 0) bench::fs::remove(out);  // the others are looked into below
        }
    }
    return w;
}

// The table: a row a format, against EPS.
void print_table(const WholeRuns& w, const WorstRuns& x) {
    std::printf("| format | realistic: whole run | file | 3000 x 3000, 999 dives: whole run | to EPS (cpu) | "
                "to EPS (wall) | peak memory | file | worst case: shading | to EPS | peak memory | file |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    const double eps_cpu = median(w.big_cpu[0]), eps_wall = median(w.big[0]), eps_worst = median(x.wall[0]);
    for (int k = 0; k < 4; ++k) {
        std::printf("| %s | %.0f ms wall, %.0f ms cpu | %.0f kB | %.0f ms wall, %.0f ms cpu | %.2f x | %.2f x | %.0f MB | "
                    "%.0f kB | %.2f s | %.2f x | %.0f MB | %.0f kB |\n",
                    kFormats[k], median(w.coast[k]) * 1e3, median(w.coast_cpu[k]) * 1e3, w.coast_size[k] / 1e3,
                    median(w.big[k]) * 1e3, median(w.big_cpu[k]) * 1e3, median(w.big_cpu[k]) / eps_cpu,
                    median(w.big[k]) / eps_wall, median(w.big_rss[k]), w.big_size[k] / 1e3, median(x.wall[k]),
                    median(x.wall[k]) / eps_worst, median(x.rss[k]), x.size[k] / 1e3);
    }
}

// How each drew its shading: a PDF or SVG with an image holds the
// picture of the cells, one without the rectangles.
void print_shading_kinds(const path& work) {
    for (const char* name : {"coast", "big", "worst"}) {
        for (const char* ext : {"pdf", "svg"}) {
            const path file = work / (std::string(name) + "." + ext);
            const bool picture = holds(file, ext[0] == 'p' ? "/Subtype /Image" : "<image");
            std::printf("%s.%s: shading as %s\n", name, ext, picture ? "a picture" : "rectangles");
        }
    }
}

// The spread of the rounds, and the fastest rounds side by side: on a
// shared machine a round is now and then slowed as a whole, and the
// fastest is the steadiest measure of the work itself.
void print_spread(const WholeRuns& w) {
    const auto fastest = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const auto slowest = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    for (int k = 0; k < 4; ++k) {
        std::printf("%s: realistic %.0f..%.0f ms wall, big %.0f..%.0f ms wall, %.0f..%.0f ms cpu over the rounds\n",
                    kFormats[k], fastest(w.coast[k]) * 1e3, slowest(w.coast[k]) * 1e3, fastest(w.big[k]) * 1e3,
                    slowest(w.big[k]) * 1e3, fastest(w.big_cpu[k]) * 1e3, slowest(w.big_cpu[k]) * 1e3);
    }
    for (int k = 1; k < 4; ++k)
        std::printf("%s: big, fastest round against the EPS run's fastest: %.2f x cpu, %.2f x wall\n", kFormats[k],
                    fastest(w.big_cpu[k]) / fastest(w.big_cpu[0]), fastest(w.big[k]) / fastest(w.big[0]));
}

}  // namespace

int main(int argc, char** argv) {
    bench::Setup setup;
    if (!bench::parse_setup(argc, argv, setup)) return 2;

    const bench::SharedInputs inputs = bench::make_shared_inputs(setup.work);
    bench::make_once(setup.work, "coast100.SCI", [](const path& p) {
        bench::write_mission(p, 100, {{6.9, 44.0}, {8.5, 43.6}, {10.5, 44.1}, {12.9, 43.3}, {13.2, 41.2},
                                      {11.0, 40.6}, {8.8, 41.9}, {7.1, 40.9}});
    });

    const WholeRuns whole = whole_runs(setup);
    const WorstRuns worst = worst_runs(setup, inputs.worst_grid);
    print_table(whole, worst);
    print_shading_kinds(setup.work);
    print_spread(whole);
    std::printf("load average at the end: ");
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");
    return 0;
}
