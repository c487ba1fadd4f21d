// Bathymetry read from a global netCDF grid: writes a one-arc-minute grid
// of 16-bit heights (21600 x 10800, 466 MB of values) in the classic
// format and in netCDF-4 (deflate, chunks) into a scratch folder, then
// times whole headless hard-copy runs of track that read the map's block
// from it: the realistic coast mission, and a mission so wide that its
// block is thinned to about 3000 x 3000 cells. The text coast grid is run
// alongside for comparison. Prints one table of medians.
//
//   ncgrid_bench TRACK_BINARY SCRATCH_DIR [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "global_grid.h"
#include "inputs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double wall = 0.0, cpu = 0.0, rss_mb = 0.0;
};

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// track with its whole dialogue on standard input (no display): it ends
// after writing OUT01.EPS in dir.
Run hard_copy(const fs::path& binary, const fs::path& dir, const std::string& sci, const std::string& bathy,
              int ndive) {
    const fs::path answers = dir / "answers";
    {
        std::FILE* f = std::fopen(answers.c_str(), "w");
        if (!f) throw std::runtime_error("cannot write the answers");
        std::fprintf(f, "%s\n%s\n1 %d\n2.0\n0\n10\nH\n", sci.c_str(), bathy.c_str(), ndive);
        std::fclose(f);
    }
    fs::remove(dir / "OUT01.EPS");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, answers.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, (dir / "log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0 && std::string(*e).rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    std::string bin = binary.string();
    char* argv[] = {bin.data(), nullptr};
    pid_t pid = -1;
    const double t0 = now();
    if (posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv, env.data()) != 0)
        throw std::runtime_error("cannot start " + bin);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    Run r;
    r.wall = now() - t0;
    r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    r.rss_mb = static_cast<double>(ru.ru_maxrss) * 1024.0 / 1e6;
    if (status != 0 || !fs::exists(dir / "OUT01.EPS")) {
        std::FILE* f = std::fopen((dir / "log.txt").c_str(), "r");
        std::string log;
        for (int ch; f && (ch = std::fgetc(f)) != EOF;) log += static_cast<char>(ch);
        if (f) std::fclose(f);
        throw std::runtime_error("the hard-copy run on " + bathy + " failed:\n" + log);
    }
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The global grid in both formats, each written only when an earlier run
// in the same folder has not left it there.
void write_global_grids(const fs::path& dir) {
    const struct {
        const char* name;
        bool netcdf4;
    } formats[] = {{"global_classic.nc", false}, {"global_nc4.nc", true}};
    for (const auto& f : formats) {
        if (fs::exists(dir / f.name)) continue;
        std::fprintf(stderr, "writing %s\n", f.name);
        const double t0 = now();
        bench::write_global_grid(dir / (std::string(f.name) + ".part"), f.netcdf4);
        fs::rename(dir / (std::string(f.name) + ".part"), dir / f.name);
        std::fprintf(stderr, "  %.1f s, %.0f MB\n", now() - t0, static_cast<double>(fs::file_size(dir / f.name)) / 1e6);
    }
}

// The text coast grid, the realistic mission over it and one whose
// positions span 82 degrees each way: with the margins the map needs about
// 5900 cells a side, thinned by 2.
void write_text_inputs(const fs::path& dir) {
    bench::write_grid(dir / "coast.bathy", bench::coast_grid());
    bench::write_mission(dir / "coast.SCI", 400, bench::coast_route());
    bench::write_mission(dir / "wide.SCI", 400, {{-41.0, -41.0}, {41.0, -20.0}, {-20.0, 41.0}, {41.0, 41.0}});
}

// One row of the table: a mission over a grid, and its measured runs.
struct Case {
    const char* what;
    const char* sci;
    const char* bathy;
    std::vector<double> wall, cpu, rss;
};

std::vector<Case> grid_cases() {
    return {
        {"realistic mission, text coast grid (541 x 325)", "coast.SCI", "coast.bathy", {}, {}, {}},
        {"realistic mission, block from the classic file", "coast.SCI", "global_classic.nc", {}, {}, {}},
        {"realistic mission, block from the netCDF-4 file", "coast.SCI", "global_nc4.nc", {}, {}, {}},
        {"~3000 x 3000 block thinned by 2, classic file", "wide.SCI", "global_classic.nc", {}, {}, {}},
        {"~3000 x 3000 block thinned by 2, netCDF-4 file", "wide.SCI", "global_nc4.nc", {}, {}, {}},
    };
}

// A first round unmeasured (every file in the page cache), then rounds of
// every case in turn.
void time_cases(const fs::path& binary, const fs::path& dir, std::vector<Case>& cases, int rounds) {
    for (auto& c : cases) hard_copy(binary, dir, c.sci, c.bathy, 400);
    for (int r = 0; r < rounds; ++r)
        for (auto& c : cases) {
            const Run run = hard_copy(binary, dir, c.sci, c.bathy, 400);
            c.wall.push_back(run.wall);
            c.cpu.push_back(run.cpu);
            c.rss.push_back(run.rss_mb);
        }
}

void print_table(const fs::path& dir, const std::vector<Case>& cases, int rounds) {
    std::printf("| %-52s | %-9s | %-9s | %-14s |\n", "whole headless hard-copy run", "wall", "cpu", "peak memory");
    std::printf("|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(16, '-').c_str());
    for (const auto& c : cases)
        std::printf("| %-52s | %7.3f s | %7.3f s | %8.1f MB    |\n", c.what, median(c.wall), median(c.cpu),
                    *std::max_element(c.rss.begin(), c.rss.end()));
    std::printf("(medians of %d rounds; peak memory the largest of them; files %.0f MB classic, %.0f MB netCDF-4)\n",
                rounds, static_cast<double>(fs::file_size(dir / "global_classic.nc")) / 1e6,
                static_cast<double>(fs::file_size(dir / "global_nc4.nc")) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ncgrid_bench TRACK_BINARY SCRATCH_DIR [ROUNDS]\n");
        return 2;
    }
    try {
        const fs::path binary = fs::absolute(argv[1]);
        const fs::path dir = fs::absolute(argv[2]);
        const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
        fs::create_directories(dir);
        write_global_grids(dir);
        write_text_inputs(dir);
        std::vector<Case> cases = grid_cases();
        time_cases(binary, dir, cases, rounds);
        print_table(dir, cases, rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ncgrid_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
