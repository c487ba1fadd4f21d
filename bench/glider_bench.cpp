// The benchmark of glider netCDF folders: writes a mission of 999 Seaglider
// per-dive files (a few thousand samples of three dozen variables each, as
// the basestation writes them) as netCDF classic and again as netCDF-4,
// and the same dives as one science file; then times the real track binary
// drawing each into a hard copy without a display (whole run, from start to
// the closed file), the folder reader alone in this process, and beside
// them, in the same rounds, the library's floor: glider_floor, the netCDF
// library alone reading what the map needs of each file, as a whole
// process too. Prints one table of medians and the ratio to the floor.
//
// usage: glider_bench TRACK-BINARY FLOOR-BINARY BATHY-FILE WORK-FOLDER [ROUNDS]
//        glider_bench --write FOLDER   (only the netCDF-4 folder, in
//        FOLDER/netcdf4, and the science file FOLDER/mission.SCI, for
//        bench/each_dive.sh)
#include <fcntl.h>
#include <netcdf.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "inputs.h"
#include "track/model/dives.h"
#include "track/sources/science_source.h"

extern char** environ;

namespace {

namespace fs = bench::fs;

constexpr int kDives = 999;
constexpr int kGlider = 104;

void check(int st, const std::string& what) {
    if (st != NC_NOERR) throw std::runtime_error(what + ": " + nc_strerror(st));
}

// The sample variables of a per-dive file besides the ones the table
// needs: engineering and science columns, half of them in single precision.
const char* const kColumns[] = {
    "time",
    "pressure",
    "depth",
    "temperature",
    "conductivity",
    "salinity",
    "density",
    "sigma_t",
    "theta",
    "sound_velocity",
    "eng_pitchAng",
    "eng_rollAng",
    "eng_head",
    "eng_vbdCC",
    "eng_GC_phase",
    "eng_elaps_t",
    "eng_depth",
    "eng_sbect_tempFreq",
    "eng_sbect_condFreq",
    "eng_aa4831_O2",
    "dissolved_oxygen",
    "speed",
    "glide_angle",
    "horz_speed",
    "vert_speed",
    "latitude",
    "longitude",
    "buoyancy",
    "north_displacement",
    "east_displacement",
};

// Dive d's fixes and current along a track across the sample grid, in the
// units of the files: seconds since 1970, degrees, m/s.
struct Dive {
    double t[3], lat[3], lon[3], u, v;
    char qc;
};

Dive dive(int d) {
    const double t0 = 1752969600.0 + 0.1 * 86400.0 * (d - 1);  // from 20 July 2025, 0.1 day a dive
    auto at = [](double k) {                                   // a loop over the shelf and slope
        const double a = 2.0 * M_PI * k / kDives;
        return std::pair{10.95 + 0.35 * std::sin(a),
                         43.25 + 0.45 * std::sin(2.0 * a) * 0.5 + 0.3 * std::cos(a)};
    };
    Dive x{};
    const auto p0 = at(d - 1.05), p1 = at(d - 1.0), p2 = at(d);
    x.t[0] = t0 - 600.0, x.t[1] = t0, x.t[2] = t0 + 0.09 * 86400.0;
    x.lon[0] = p0.first, x.lon[1] = p1.first, x.lon[2] = p2.first;
    x.lat[0] = p0.second, x.lat[1] = p1.second, x.lat[2] = p2.second;
    x.u = 0.04 + 0.06 * std::sin(d / 30.0);
    x.v = -0.12 + 0.08 * std::cos(d / 43.0);
    x.qc = d % 97 == 0 ? '4' : '1';
    return x;
}

void write_dive_file(const fs::path& path, int d, bool nc4) {
    int id = -1;
    check(nc_create(path.c_str(), nc4 ? NC_NETCDF4 | NC_CLOBBER : NC_CLOBBER, &id), path.string());
    const auto n = static_cast<std::size_t>(2500 + (d * 37) % 1500);  // samples in this dive
    int gps = -1, pts = -1;
    check(nc_def_dim(id, "gps_info", 3, &gps), "dim");
    check(nc_def_dim(id, "sg_data_point", n, &pts), "dim");
    int gt, glat, glon, east, north, qc;
    check(nc_def_var(id, "log_gps_time", NC_DOUBLE, 1, &gps, &gt), "var");
    check(nc_def_var(id, "log_gps_lat", NC_DOUBLE, 1, &gps, &glat), "var");
    check(nc_def_var(id, "log_gps_lon", NC_DOUBLE, 1, &gps, &glon), "var");
    check(nc_def_var(id, "depth_avg_curr_east", NC_DOUBLE, 0, nullptr, &east), "var");
    check(nc_def_var(id, "depth_avg_curr_north", NC_DOUBLE, 0, nullptr, &north), "var");
    check(nc_def_var(id, "depth_avg_curr_qc", NC_CHAR, 0, nullptr, &qc), "var");
    std::vector<int> cols;
    int k = 0;
    for (const char* name : kColumns) {
        int v = -1;
        check(nc_def_var(id, name, k++ % 2 ? NC_FLOAT : NC_DOUBLE, 1, &pts, &v), name);
        check(nc_put_att_text(id, v, "units", 3, "n/a"), "att");
        cols.push_back(v);
    }
    check(nc_put_att_int(id, NC_GLOBAL, "dive_number", NC_INT, 1, &d), "att");
    check(nc_put_att_text(id, NC_GLOBAL, "platform_id", 5, "SG104"), "att");
    check(nc_enddef(id), "enddef");

    const Dive x = dive(d);
    check(nc_put_var_double(id, gt, x.t), "put");
    check(nc_put_var_double(id, glat, x.lat), "put");
    check(nc_put_var_double(id, glon, x.lon), "put");
    check(nc_put_var_double(id, east, &x.u), "put");
    check(nc_put_var_double(id, north, &x.v), "put");
    check(nc_put_var_text(id, qc, &x.qc), "put");
    std::vector<double> col(n);
    for (std::size_t c = 0; c < cols.size(); ++c) {
        for (std::size_t i = 0; i < n; ++i)
            col[i] =
                std::sin(0.001 * static_cast<double>(i * (c + 1))) * 100.0 + static_cast<double>(d);
        check(nc_put_var_double(id, cols[c], col.data()), "put");
    }
    check(nc_close(id), "close");
}

// The same dives as a science file (no profile lines), for comparison.
void write_sci(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot create " + path.string());
    std::fprintf(f, "%4d%4d%2d\n", kGlider, kDives, 4);
    for (int d = 1; d <= kDives; ++d) {
        const Dive x = dive(d);
        const auto day = [](double s) { return 1.0 + (s - 1735689600.0) / 86400.0; };
        std::fprintf(f, "%3d%5d%8.3f%11.5f%10.5f%8.3f%11.5f%10.5f%6.1f%6.1f%2d\n", d, 0,
                     day(x.t[1]), x.lon[1], x.lat[1], day(x.t[2]), x.lon[2], x.lat[2], 100.0 * x.u,
                     100.0 * x.v, x.qc == '1' ? 0 : 9);
        std::fprintf(f, "%6.1f%4d%28s%10d\n", 500.0, 0, "", 0);
    }
    std::fclose(f);
}

struct Run {
    double wall = 0.0, cpu = 0.0, rss_mb = 0.0;
};

// One run of args[0] in `dir`, its input from `input` and its output thrown
// away.
Run timed_run(std::vector<std::string> args, const fs::path& dir, const fs::path& input) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("DISPLAY=", 0) != 0 && s.rfind("WAYLAND_DISPLAY=", 0) != 0) env_s.push_back(s);
    }
    std::vector<char*> env;
    for (auto& s : env_s) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const double t0 = bench::wall_seconds();
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), &fa, nullptr, argv.data(), env.data()) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) throw std::runtime_error("wait failed");
    const double wall = bench::wall_seconds() - t0;
    posix_spawn_file_actions_destroy(&fa);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed in " + dir.string());
    const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    return {wall, cpu, static_cast<double>(ru.ru_maxrss) / 1024.0};
}

// One headless run of track in `dir` with `answers` on its input.
Run run_track(const std::string& binary, const fs::path& dir, const fs::path& answers) {
    fs::remove(dir / "OUT01.EPS");
    const Run run = timed_run({binary}, dir, answers);
    if (!fs::exists(dir / "OUT01.EPS")) throw std::runtime_error("no hard copy in " + dir.string());
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The netCDF library's own floor: every file of the folder opened and
// closed, nothing read.
double bare_opens(const fs::path& dir) {
    const double t0 = bench::wall_seconds();
    for (int d = 1; d <= kDives; ++d) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d%04d.nc", kGlider, d);
        int id = -1;
        check(nc_open((dir / name).c_str(), NC_NOWRITE, &id), name);
        check(nc_close(id), name);
    }
    return bench::wall_seconds() - t0;
}

std::uintmax_t folder_bytes(const fs::path& dir) {
    std::uintmax_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.file_size();
    return n;
}

struct Case {
    Case(const char* l, std::string s) : label(l), source(std::move(s)) {}
    const char* label;
    std::string source;
    std::vector<double> wall, cpu, reader, opens, floor_wall, floor_cpu;
    double rss = 0.0;
};

// One round of a case: track's whole run, the reader alone here, and for a
// folder the bare opens and the floor program's whole run.
void measure(Case& c, const std::string& track, const std::string& floor, const fs::path& work,
             track::DiveTable& table) {
    const Run run = run_track(track, work, work / (c.source + ".answers"));
    c.wall.push_back(run.wall);
    c.cpu.push_back(run.cpu);
    c.rss = std::max(c.rss, run.rss_mb);
    const double t0 = bench::wall_seconds();
    miscli::Notes notes;
    track::read_science(c.source, table, notes);
    c.reader.push_back(bench::wall_seconds() - t0);
    if (table.ndive != kDives) throw std::runtime_error("wrong dive count from " + c.source);
    if (c.source == "mission.SCI") return;
    c.opens.push_back(bare_opens(work / c.source));
    const Run base = timed_run({floor, c.source}, work, "/dev/null");
    c.floor_wall.push_back(base.wall);
    c.floor_cpu.push_back(base.cpu);
}

std::string seconds_or_blank(const std::vector<double>& v) {
    return v.empty() ? "" : std::to_string(median(v)).substr(0, 5) + " s";
}

void print_table(const std::vector<Case>& cases, int rounds, const fs::path& work) {
    std::printf(
        "999 dives, %d rounds, medians; folder sizes: classic %.0f MB, netCDF-4 %.0f MB\n\n",
        rounds, static_cast<double>(folder_bytes(work / "classic")) / 1e6,
        static_cast<double>(folder_bytes(work / "netcdf4")) / 1e6);
    std::printf("| %-36s | %-15s | %-15s | %-12s | %-16s | %-15s | %-14s | %-9s |\n", "source",
                "whole run, wall", "whole run, cpu", "reader alone", "bare open+close",
                "C floor, wall", "C floor, cpu", "peak RSS");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(38, '-').c_str(),
                std::string(17, '-').c_str(), std::string(17, '-').c_str(),
                std::string(14, '-').c_str(), std::string(18, '-').c_str(),
                std::string(17, '-').c_str(), std::string(16, '-').c_str(),
                std::string(11, '-').c_str());
    for (const auto& c : cases) {
        std::printf(
            "| %-36s | %7.3f s       | %7.3f s       | %7.3f s    | %-16s | %-15s | %-14s | %5.1f MB  |\n",
            c.label, median(c.wall), median(c.cpu), median(c.reader), seconds_or_blank(c.opens).c_str(),
            seconds_or_blank(c.floor_wall).c_str(), seconds_or_blank(c.floor_cpu).c_str(), c.rss);
    }
    const double classic = median(cases[0].wall);
    std::printf("\ngoal: whole run from the classic folder <= 1 s: %s (%.3f s)\n",
                classic <= 1.0 ? "met" : "NOT met", classic);
    const Case& nc4 = cases[1];
    const double ratio = median(nc4.wall) / median(nc4.floor_wall);
    std::printf("goal: netCDF-4 folder, whole run <= 1.3 x the C floor: %s (%.2f x wall, %.2f x cpu)\n",
                ratio <= 1.3 ? "met" : "NOT met", ratio, median(nc4.cpu) / median(nc4.floor_cpu));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write") {
        const fs::path work = fs::absolute(argv[2]);
        try {
            fs::create_directories(work / "netcdf4");
            for (int d = 1; d <= kDives; ++d) {
                char name[16];
                std::snprintf(name, sizeof name, "p%03d%04d.nc", kGlider, d);
                write_dive_file(work / "netcdf4" / name, d, true);
            }
            write_sci(work / "mission.SCI");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "glider_bench: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: glider_bench TRACK-BINARY FLOOR-BINARY BATHY-FILE WORK-FOLDER [ROUNDS]\n");
        return 2;
    }
    const std::string binary = fs::absolute(argv[1]).string();
    const std::string floor = fs::absolute(argv[2]).string();
    const fs::path work = fs::absolute(argv[4]);
    const int rounds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;
    try {
        fs::create_directories(work / "classic");
        fs::create_directories(work / "netcdf4");
        fs::copy_file(argv[3], work / "grid.bathy", fs::copy_options::overwrite_existing);
        std::fprintf(stderr, "writing %d dive files twice...\n", kDives);
        for (int d = 1; d <= kDives; ++d) {
            char name[16];
            std::snprintf(name, sizeof name, "p%03d%04d.nc", kGlider, d);
            write_dive_file(work / "classic" / name, d, false);
            write_dive_file(work / "netcdf4" / name, d, true);
        }
        write_sci(work / "mission.SCI");

        std::vector<Case> cases{{"netCDF classic folder", "classic"},
                                {"netCDF-4 folder", "netcdf4"},
                                {"the same dives as one science file", "mission.SCI"}};
        for (auto& c : cases) {
            std::FILE* a = std::fopen((work / (c.source + ".answers")).c_str(), "w");
            std::fprintf(a, "%s\ngrid.bathy\n1 %d\n2.0\n0\n10\nH\n", c.source.c_str(), kDives);
            std::fclose(a);
        }
        auto table = std::make_unique<track::DiveTable>();
        const fs::path old = fs::current_path();
        fs::current_path(work);
        for (int r = 0; r < rounds; ++r)
            for (auto& c : cases) measure(c, binary, floor, work, *table);
        fs::current_path(old);
        print_table(cases, rounds, work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "glider_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
