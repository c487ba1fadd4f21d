// Slocum segment files (written by the tests' own writer): a season of
// 1000 short (sbd) files read as a folder, by the reader alone and by the
// whole program; and one large full (dbd) file of 1500 sensors decoded
// for the sensors the map needs, plain and as its compressed twin. Prints
// one table of medians against the goals: the folder in at most 1 s, the
// large file at 200 MB/s or more of plain bytes, the compressed twin
// within 1.5 times its plain twin.
//   slocum_bench TRACK BATHY WORKDIR [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "inputs.h"
#include "slocum_writer.h"
#include "track/io/slocum/lz4_frames.h"
#include "track/io/slocum/slocum_mission.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// 1000 segment files of a season: dives of 3 hours, each file with the
// cycles of its dive (one every 27 s).
void write_season(const fs::path& folder) {
    fs::create_directories(folder);
    const double t0 = 1752969600.0;
    for (int d = 0; d < 1000; ++d) {
        slocumtest::DiveSpec s;
        s.start = t0 + d * 11400.0;
        s.end = s.start + 10800.0;
        s.lat0 = 43.0 + 0.001 * d;
        s.lon0 = 10.0 + 0.001 * d;
        s.lat1 = s.lat0 + 0.0009;
        s.lon1 = s.lon0 + 0.0008;
        s.vx = 0.05;
        s.vy = -0.1;
        slocumtest::FileOptions o;
        char name[16];
        std::snprintf(name, sizeof name, "%04d%04d", 160 + d / 500, d % 500);
        o.the8x3 = name;
        write(folder / (std::string(name) + ".sbd"), slocumtest::dive_segment(s, o, 400).bytes());
    }
}

// A full file: 1500 sensors of every size (the map's seven among them),
// each cycle setting a seventh of them anew and a third as before, up to
// `bytes` of cycles.
std::string large_dbd(std::size_t bytes) {
    std::vector<slocumtest::SensorDef> sensors;
    const auto flight = slocumtest::flight_sensors();
    const int sizes[] = {4, 1, 8, 2, 4, 4, 1, 8};
    for (int i = 0; i < 1500; ++i) {
        if (i % 200 == 100 && static_cast<std::size_t>(i / 200) < flight.size())
            sensors.push_back(flight[static_cast<std::size_t>(i / 200)]);
        else
            sensors.push_back({"x_sensor_" + std::to_string(i), sizes[i % 8]});
    }
    slocumtest::FileOptions o;
    o.extension = "dbd";
    const std::string head = slocumtest::SegmentWriter(sensors, o).bytes(false);
    slocumtest::SegmentWriter w(sensors, o);
    std::mt19937 rng(7);
    for (int c = 0; c < 64; ++c) {
        std::map<std::string, double> values;
        std::vector<std::string> same;
        for (const auto& s : sensors) {
            const unsigned r = rng() % 21;
            if (r < 3) values[s.name] = static_cast<double>(rng() % 1000) / 8.0;
            else if (r < 10) same.push_back(s.name);
        }
        values["m_present_time"] = 1752969600.0 + c;
        if (c % 16 == 0) {
            values["m_gps_lat"] = 4346.8;
            values["m_gps_lon"] = 1037.2;
        }
        w.cycle(values, same);
    }
    const std::string cycles = w.bytes(false).substr(head.size());
    std::string out = head;
    out.reserve(bytes + head.size() + cycles.size());
    while (out.size() < bytes) out += cycles;
    return out + 'X';
}

double per_second(double mb, double s) { return s > 0.0 ? mb / s : 0.0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: slocum_bench TRACK BATHY WORKDIR [ROUNDS]\n");
        return 2;
    }
    const std::string track = argv[1], bathy = argv[2];
    const fs::path work = argv[3];
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    const fs::path season = work / "season";
    write_season(season);
    std::uintmax_t season_bytes = 0;
    for (const auto& e : fs::directory_iterator(season)) season_bytes += e.file_size();

    const std::string plain = large_dbd(std::size_t{200} << 20);
    const std::string packed = slocumtest::compress(plain);
    write(work / "large.dbd", plain);
    write(work / "large.dcd", packed);
    const double mb = static_cast<double>(plain.size()) / 1e6;

    // Processor time for what runs here (a machine shared with others
    // stretches the elapsed time), elapsed time for the program's runs.
    std::vector<double> folder_read, folder_run, folder_cpu, dbd, dcd, dbd_read, dcd_read, inflate_only;
    auto t = std::make_unique<track::DiveTable>();
    for (int r = 0; r < rounds; ++r) {
        miscli::Notes notes;
        double w0 = bench::cpu_seconds();
        track::slocum::read_folder(season.string(), *t, notes, {}, nullptr);
        folder_read.push_back(bench::cpu_seconds() - w0);
        const auto run = bench::run_process({track, "-q", "-o", (work / "season.csv").string(), season.string(), bathy},
                                            work, work / "run.log");
        folder_run.push_back(run.wall);
        folder_cpu.push_back(run.cpu);
        // Each file read from disk (the page cache) and decoded.
        for (const char* name : {"large.dbd", "large.dcd"}) {
            track::slocum::SensorLists lists;
            std::vector<unsigned char> bytes;
            const bool plain_file = std::string(name) == "large.dbd";
            w0 = bench::cpu_seconds();
            track::slocum::read_whole((work / name).string(), bytes);
            const double w1 = bench::cpu_seconds();
            track::slocum::read_memory(name, bytes, lists, *t, notes);
            (plain_file ? dbd_read : dcd_read).push_back(w1 - w0);
            (plain_file ? dbd : dcd).push_back(bench::cpu_seconds() - w1);
        }
        std::vector<unsigned char> out;
        w0 = bench::cpu_seconds();
        track::slocum::inflate("large.dcd", {reinterpret_cast<const unsigned char*>(packed.data()), packed.size()}, out);
        inflate_only.push_back(bench::cpu_seconds() - w0);
    }
    std::printf("Slocum segment files, %d rounds, medians; load average %s\n\n", rounds, bench::load_average().c_str());
    std::printf("| case | time | rate | goal |\n|---|---|---|---|\n");
    std::printf("| 1000 sbd files (%.1f MB), the folder read (processor time) | %.3f s | %.0f MB/s | |\n",
                static_cast<double>(season_bytes) / 1e6, bench::median(folder_read),
                per_second(static_cast<double>(season_bytes) / 1e6, bench::median(folder_read)));
    std::printf("| 1000 sbd files, the whole program to a CSV (elapsed) | %.3f s (cpu %.3f s) | | at most 1 s: %s |\n",
                bench::median(folder_run), bench::median(folder_cpu), bench::median(folder_run) <= 1.0 ? "met" : "NOT met");
    const double dbd_all = bench::median(dbd_read) + bench::median(dbd);
    const double dcd_all = bench::median(dcd_read) + bench::median(dcd);
    std::printf("| large dbd (%.0f MB, 1500 sensors): read into memory | %.3f s | | |\n", mb, bench::median(dbd_read));
    std::printf("| large dbd: decoded for the map's sensors | %.3f s | %.0f MB/s | 200 MB/s: %s |\n", bench::median(dbd),
                per_second(mb, bench::median(dbd)), per_second(mb, bench::median(dbd)) >= 200.0 ? "met" : "NOT met");
    std::printf("| its compressed twin dcd (%.0f MB): read into memory | %.3f s | | |\n",
                static_cast<double>(packed.size()) / 1e6, bench::median(dcd_read));
    std::printf("| dcd: inflated a piece at a time and decoded | %.3f s | %.0f MB/s | |\n", bench::median(dcd),
                per_second(mb, bench::median(dcd)));
    std::printf("| dcd against dbd, each read and decoded | %.3f s / %.3f s | %.2f x | at most 1.5 x: %s |\n", dcd_all,
                dbd_all, dcd_all / dbd_all, dcd_all <= 1.5 * dbd_all ? "met" : "NOT met");
    std::printf("| (liblz4 inflating the whole dcd into memory at once) | %.3f s | %.0f MB/s | |\n",
                bench::median(inflate_only), per_second(mb, bench::median(inflate_only)));
    return 0;
}
