// The pilot's route at its largest: 1000 targets spread over the globe,
// once as a route of 1000 legs (each target goes to the next, the last to
// the first) and once as 1000 targets without legs (each goes to itself),
// drawn over a 100-dive coast mission. Times the route layer alone into a
// hard copy on a map zoomed onto the mission's first dive, where the legs
// run for thousands of inches past the frame; whole runs of the real
// program to PNG on that zoomed map and on the whole mission, without a
// route, with the targets alone and with the legs; and how long an
// interrupted --each-dive run of the mission with the legs takes to end.
// Prints one table of medians, with the goal: the legs cost about what
// the targets alone do.
//
//   route_bench TRACK-BINARY WORK-FOLDER [ROUNDS]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "inputs.h"
#include "qpl/devices/registry.h"
#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "track/map/overlay.h"
#include "track/map/targets_layer.h"
#include "track/model/map_limits.h"
#include "track/model/targets.h"

extern char** environ;

namespace {

using bench::fs::path;

constexpr int kTargets = 1000;

// The route's targets, the same for both files: latitudes within 70
// degrees, any longitude; radii of 5 km.
std::vector<track::Target> globe_targets() {
    std::mt19937 rnd(20260612);
    std::uniform_real_distribution<double> lat(-70.0, 70.0), lon(-180.0, 180.0);
    std::vector<track::Target> t;
    for (int i = 0; i < kTargets; ++i) {
        const double la = lat(rnd), lo = lon(rnd);
        t.push_back({"T" + std::to_string(i), la, lo, 5000.0, 0});
    }
    return t;
}

// The targets as a route: with legs, each to the next and the last to
// the first; without, each to itself.
track::Route route_of(bool legs) {
    track::Route r;
    r.targets = globe_targets();
    for (std::size_t i = 0; i < r.targets.size(); ++i) r.targets[i].next = legs ? (i + 1) % r.targets.size() : i;
    return r;
}

void write_route_csv(const path& file, bool legs) {
    const track::Route r = route_of(legs);
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    std::fprintf(f, "name,lat,lon,radius_m,goto\n");
    for (const track::Target& t : r.targets)
        std::fprintf(f, "%s,%.6f,%.6f,%.0f,%s\n", t.name.c_str(), t.lat, t.lon, t.radius_m,
                     r.targets[t.next].name.c_str());
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + file.string());
}

// The route layer alone into an EPS file, on a map of 0.06 by 0.045
// degrees over the coast mission's start (1 inch per 0.01 degree): ten
// drawings; seconds of the median.
double layer_seconds(const path& work, const track::Route& route, int rounds) {
    const qpl::MapFrame frame{1.0f, 7.0f, 2.0f, 6.5f};
    const track::MapLimits limits{6.9f, 6.96f, 44.0f, 44.045f};
    qpl::Plot plot;
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = bench::wall_seconds();
        for (int k = 0; k < 10; ++k) {
            bench::Quiet quiet;
            plot.plopen_file(qpl::make_eps_device, (work / "layer.eps").string(), qpl::Orientation::portrait, 800,
                             1000);
            plot.defcol(track::kMapColours);
            track::draw_targets(plot, route, 0, frame, limits);
            plot.plclosnow();
        }
        times.push_back((bench::wall_seconds() - t0) / 10.0);
    }
    return bench::median(times);
}

// An --each-dive run of the whole mission interrupted after a second of
// work: seconds from the interrupt to its end.
double interrupt_seconds(const bench::Setup& setup, const std::string& targets) {
    const std::string out = (setup.work / "each" / "d%d.png").string();
    bench::fs::create_directories(setup.work / "each");
    std::vector<std::string> args{setup.binary.string(), "-q", "--each-dive", "--jobs", "2", "--targets", targets,
                                  "-o", out, "route100.SCI", "coast.bathy"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, setup.work.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (started != 0) throw std::runtime_error("cannot start " + args[0]);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double t0 = bench::wall_seconds();
    ::kill(pid, SIGINT);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("lost the interrupted run");
    const double t = bench::wall_seconds() - t0;
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGINT)
        throw std::runtime_error("the interrupted run did not end by its interrupt");
    return t;
}

struct Runs {
    std::vector<double> wall, cpu;
};

void print_row(const std::string& measure, const std::string& result, const std::string& goal,
               const std::string& verdict) {
    std::printf("| %-58s | %-26s | %-14s | %-6s |\n", measure.c_str(), result.c_str(), goal.c_str(), verdict.c_str());
}

std::string seconds_text(double s) {
    char t[48];
    std::snprintf(t, sizeof t, s < 1.0 ? "%.1f ms" : "%.2f s", s < 1.0 ? s * 1e3 : s);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    bench::Setup setup;
    if (!bench::parse_setup(argc, argv, setup)) return 2;
    try {
        const std::string load_before = bench::load_average();
        const path& work = setup.work;
        bench::make_once(work, "coast.bathy", [](const path& p) { bench::write_grid(p, bench::coast_grid()); });
        bench::make_once(work, "route100.SCI",
                         [](const path& p) { bench::write_mission(p, 100, bench::coast_route()); });
        write_route_csv(work / "legs.csv", true);
        write_route_csv(work / "alone.csv", false);

        // The layer alone.
        const double layer_legs = layer_seconds(work, route_of(true), setup.rounds);
        const double layer_alone = layer_seconds(work, route_of(false), setup.rounds);

        // Whole runs: [map][route], the map zoomed onto dive 1 or the whole
        // mission, the route none, the targets alone or with legs.
        const char* maps[2] = {"1,1", "1,100"};
        const char* routes[3] = {"", "alone.csv", "legs.csv"};
        Runs runs[2][3];
        for (int r = 0; r <= setup.rounds; ++r)  // round 0 unmeasured
            for (int m = 0; m < 2; ++m)
                for (int k = 0; k < 3; ++k) {
                    std::vector<std::string> args{setup.binary.string(), "-q", "--dives", maps[m]};
                    if (*routes[k]) args.insert(args.end(), {"--targets", routes[k]});
                    args.insert(args.end(), {"-o", "route.png", "route100.SCI", "coast.bathy"});
                    const bench::ProcessRun p = bench::run_process(args, work, work / "route_bench.log");
                    if (r == 0) continue;
                    runs[m][k].wall.push_back(p.wall);
                    runs[m][k].cpu.push_back(p.cpu);
                }
        std::vector<double> interrupts;
        for (int r = 0; r < setup.rounds; ++r) interrupts.push_back(interrupt_seconds(setup, "legs.csv"));

        std::printf("route: %d targets over the globe; mission: 100 dives on the 541 x 325 coast grid; "
                    "load average %s before, %s after\n\n",
                    kTargets, load_before.c_str(), bench::load_average().c_str());
        print_row("measure", "result", "goal", "");
        std::printf("|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(28, '-').c_str(),
                    std::string(16, '-').c_str(), std::string(8, '-').c_str());
        print_row("route layer alone to EPS, zoomed map: targets alone", seconds_text(layer_alone), "", "");
        print_row("route layer alone to EPS, zoomed map: 1000 legs", seconds_text(layer_legs), "", "");
        char v[64];
        const double layer_ratio = layer_legs / layer_alone;
        std::snprintf(v, sizeof v, "%.2f x", layer_ratio);
        print_row("route layer, legs / targets alone", v, "<= 1.5 x", layer_ratio <= 1.5 ? "met" : "missed");
        const char* map_words[2] = {"zoomed on dive 1", "100 dives"};
        const char* route_words[3] = {"no route", "targets alone", "1000 legs"};
        for (int m = 0; m < 2; ++m) {
            for (int k = 0; k < 3; ++k) {
                std::snprintf(v, sizeof v, "%s (cpu %s)", seconds_text(bench::median(runs[m][k].wall)).c_str(),
                              seconds_text(bench::median(runs[m][k].cpu)).c_str());
                print_row(std::string("whole run to PNG, ") + map_words[m] + ": " + route_words[k], v, "", "");
            }
            // The goal on processor time, which a busy machine disturbs less.
            const double ratio = bench::median(runs[m][2].cpu) / bench::median(runs[m][1].cpu);
            std::snprintf(v, sizeof v, "%.2f x (wall %.2f x)", ratio,
                          bench::median(runs[m][2].wall) / bench::median(runs[m][1].wall));
            print_row(std::string("whole run, ") + map_words[m] + ", legs / targets alone, cpu", v, "<= 1.5 x",
                      ratio <= 1.5 ? "met" : "missed");
        }
        const double interrupt = bench::median(interrupts);
        print_row("--each-dive with 1000 legs: interrupt to its end", seconds_text(interrupt), "<= 1 s",
                  interrupt <= 1.0 ? "met" : "missed");
        std::printf("\n(medians of %d rounds; the layer of 10 drawings a round)\n", setup.rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "route_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
