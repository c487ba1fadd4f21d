// Writes the inputs of the web page benchmark into a folder (kept for
// later runs): the 3000 x 3000 grid with its 999-dive mission (big.bathy,
// big.SCI), and the realistic coast grid (coast.bathy) with its missions
// of 100 dives (as bench/formats.sh) and of 400 (as bench/ncgrid.sh).
//
// usage: web_inputs WORK-FOLDER
#include <cstdio>
#include <filesystem>
#include <vector>

#include "inputs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_inputs WORK-FOLDER\n");
        return 2;
    }
    const bench::fs::path work = argv[1];
    bench::fs::create_directories(work);
    bench::make_once(work, "big.bathy", [](const bench::fs::path& p) { bench::write_grid(p, bench::big_grid()); });
    bench::make_once(work, "big.SCI", [](const bench::fs::path& p) {
        bench::write_mission(p, 999, {{-69.3, 39.7}, {-67.3, 39.7}, {-67.3, 39.1}, {-69.3, 39.1}, {-69.3, 38.5},
                                      {-67.3, 38.5}, {-67.3, 37.9}, {-69.3, 37.9}, {-69.3, 37.3}, {-67.3, 37.3}});
    });
    bench::make_once(work, "coast.bathy", [](const bench::fs::path& p) { bench::write_grid(p, bench::coast_grid()); });
    const std::vector<bench::Waypoint> coast{{6.9, 44.0}, {8.5, 43.6}, {10.5, 44.1}, {12.9, 43.3},
                                             {13.2, 41.2}, {11.0, 40.6}, {8.8, 41.9}, {7.1, 40.9}};
    bench::make_once(work, "coast100.SCI", [&](const bench::fs::path& p) { bench::write_mission(p, 100, coast); });
    bench::make_once(work, "coast400.SCI", [&](const bench::fs::path& p) { bench::write_mission(p, 400, coast); });
    return 0;
}
