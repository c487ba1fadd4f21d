// Side by side with GMT: the map of a mission over a global one-arc-minute
// netCDF grid, drawn to PostScript by track (track -o FILE.eps SCI GRID)
// and by a GMT pipeline of the same picture (grdimage of the map's region
// in track's three grey classes over black land, psbasemap's frame, psxy
// for the track and for the current arrows with the scale arrow, pstext for
// the dive labels, the scale legend and the caption: five GMT modules),
// each as whole processes, interleaved, on missions of 100 and 999 dives.
// Prints the medians and the ratios.
//
//   gmt_bench TRACK-BINARY WORK-FOLDER GRID-FOLDER [ROUNDS]
//
// The grid is written into GRID-FOLDER once and kept there. GMT is given
// what it cannot read itself ready-made: the track, the arrows and the
// texts as tables and the colour table, written from the science file
// before the timing; track reads the science file in every run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qpl/plot.h"
#include "global_grid.h"
#include "inputs.h"
#include "miscli/strutil.h"
#include "track/io/text/sci_reader.h"
#include "track/map/map_prep.h"
#include "track/map/overlay.h"
#include "track/map/us2in.h"
#include "track/model/dives.h"
#include "track/model/gapfill.h"
#include "track/model/geo.h"
#include "track/model/map_limits.h"

namespace {

// The plot context every drawing of these benchmarks goes to.
qpl::Plot plot;

namespace fs = std::filesystem;

// The command line's defaults: 2 inches per m/s, no skip, a label every
// 5 arrows.
constexpr float kInchesPerCms = 0.02f;
constexpr int kPerLabel = 5;

struct File {
    explicit File(const fs::path& p) : f(std::fopen(p.c_str(), "w")) {
        if (!f) throw std::runtime_error("cannot write " + p.string());
    }
    ~File() { std::fclose(f); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* f;
};

// The mission as track draws it: read quietly, gaps in the currents
// filled, longitudes brought to one side.
std::unique_ptr<track::DiveTable> read_mission(const fs::path& sci) {
    auto t = std::make_unique<track::DiveTable>();
    {
        bench::Quiet q;
        if (track::rd_sci(sci.string(), *t)) throw std::runtime_error("cannot read " + sci.string());
    }
    track::fill(t->u, t->v, t->flag, t->ndive);
    track::normalize_longitudes(*t);
    return t;
}

// The map's limits and frame as track chooses them, from track's own
// code, and the frame's size in inches.
struct PlacedMap {
    track::MapLimits limits;
    qpl::MapFrame frame;
    float w = 0.0f, h = 0.0f;
};

PlacedMap place(const track::DiveTable& t, const fs::path& sci) {
    const int n = t.ndive;
    const auto limits = track::data_limits(t, 1, n);
    if (!limits) throw std::runtime_error("no position in " + sci.string());
    std::optional<qpl::Orientation> orient;
    const track::MapPlacement placed = track::place_map(t, 1, n, kInchesPerCms, *limits, orient);
    const qpl::MapFrame& f = placed.frame;
    return {placed.limits, f, f.x2in - f.x1in, f.y2in - f.y1in};
}

bool drawable(const track::DiveTable& t, std::size_t k) {
    return track::pos_present(t.lon1[k], t.lat1[k]) && track::pos_present(t.lon2[k], t.lat2[k]);
}

bool with_current(const track::DiveTable& t, std::size_t k) {
    return drawable(t, k) && track::usable_velocity(t.flag[k], t.u[k], t.v[k]);
}

// Heights: land and no data black, then 0-200 m, 200-1500 m and deeper.
void write_classes(const fs::path& dir) {
    File c(dir / "classes.cpt");
    std::fprintf(c.f,
                 "-20000\twhite\t-1500\twhite\n-1500\t191\t-200\t191\n-200\t128\t0\t128\n0\tblack\t20000\tblack\n"
                 "B\twhite\nF\tblack\nN\tblack\n");
}

// One segment per dive, blue and green alternating with the day.
void write_track(const fs::path& dir, const track::DiveTable& t) {
    File tr(dir / "track.txt");
    const char* colour = "blue";
    int day = static_cast<int>(t.t1[0]);
    for (std::size_t k = 0; k < static_cast<std::size_t>(t.ndive); ++k) {
        if (!drawable(t, k)) continue;
        if (static_cast<int>(t.t1[k]) != day) {
            colour = colour[0] == 'b' ? "green" : "blue";
            day = static_cast<int>(t.t1[k]);
        }
        std::fprintf(tr.f, "> -W1.5p,%s\n%.5f %.5f\n%.5f %.5f\n", colour, static_cast<double>(t.lon1[k]),
                     static_cast<double>(t.lat1[k]), static_cast<double>(t.lon2[k]), static_cast<double>(t.lat2[k]));
    }
}

// The arrow of dive k from the middle of the dive (direction and length on
// the page) and, every kPerLabel dives, its label where track puts it, in
// inches from the frame's corner.
void write_dive_arrow(std::FILE* vectors, std::FILE* text_file, const track::DiveTable& t, std::size_t k,
                      const PlacedMap& map) {
    const float lon = (t.lon1[k] + t.lon2[k]) / 2.0f, lat = (t.lat1[k] + t.lat2[k]) / 2.0f;
    const double u = t.u[k], vv = t.v[k];
    std::fprintf(vectors, "%.5f %.5f %.2f %.4f\n", static_cast<double>(lon), static_cast<double>(lat),
                 std::atan2(vv, u) * 180.0 / 3.14159265358979323846,
                 std::hypot(u, vv) * static_cast<double>(kInchesPerCms));
    const int dive = static_cast<int>(k) + 1;
    if ((dive - 1) % kPerLabel != 0) return;
    const qpl::MapFrame& f = map.frame;
    const track::PagePoint base = track::us2in(lon, lat, f, map.limits);
    const track::PagePoint tip{base.x + kInchesPerCms * t.u[k], base.y + kInchesPerCms * t.v[k]};
    std::string text = track::label_text(dive);
    text.resize(static_cast<std::size_t>(miscli::ljustn(text)));
    const track::PagePoint at = track::label_origin(plot, base, tip, text);
    text.erase(0, text.find_first_not_of(' '));
    std::fprintf(text_file, "%.4f %.4f 7.2p,Helvetica BL %s\n", static_cast<double>(at.x - f.x1in),
                 static_cast<double>(at.y - f.y1in), text.c_str());
}

// The 25 cm/s arrow above the map (in degrees, as the others: the page is
// linear in both) with its legend, and the caption.
void write_scale_and_caption(std::FILE* vectors, std::FILE* text_file, const PlacedMap& map) {
    const track::MapLimits& m = map.limits;
    const double w = static_cast<double>(map.w), h = static_cast<double>(map.h);
    const double sx = 2.5, sy = h + 0.2;
    std::fprintf(vectors, "%.6f %.6f 0 %.4f\n",
                 static_cast<double>(m.lonmin) + sx * static_cast<double>(m.lonmax - m.lonmin) / w,
                 static_cast<double>(m.latmin) + sy * static_cast<double>(m.latmax - m.latmin) / h,
                 25.0 * static_cast<double>(kInchesPerCms));
    std::fprintf(text_file, "%.4f %.4f 8.6p,Helvetica BL 25 cm/s\n",
                 sx + 25.0 * static_cast<double>(kInchesPerCms) + 0.05, sy);
    std::fprintf(text_file, "0.1 %.4f 8.6p,Helvetica BL     0  200 1500\n", sy);
}

// The arrows (vectors.txt) and the texts (text.txt).
void write_arrows_and_texts(const fs::path& dir, const track::DiveTable& t, const PlacedMap& map) {
    File v(dir / "vectors.txt");
    File tx(dir / "text.txt");
    for (std::size_t k = 0; k < static_cast<std::size_t>(t.ndive); ++k)
        if (with_current(t, k)) write_dive_arrow(v.f, tx.f, t, k, map);
    write_scale_and_caption(v.f, tx.f, map);
}

// gmt.sh: the five modules drawing NAME.ps from the grid and the tables.
void write_script(const fs::path& dir, const fs::path& sci, const fs::path& grid, const std::string& name,
                  const PlacedMap& map) {
    const track::MapLimits& m = map.limits;
    const qpl::MapFrame& f = map.frame;
    const double w = static_cast<double>(map.w), h = static_cast<double>(map.h);
    File s(dir / "gmt.sh");
    std::fprintf(s.f,
                 "#!/bin/sh\n"
                 "# GMT's map of %s: what track draws, to PostScript.\n"
                 "set -e\n"
                 "R=-R%.6f/%.6f/%.6f/%.6f\n"
                 "J=-JX%.4fid/%.4fid\n"
                 "P=\"-R0/%.4f/0/%.4f -JX%.4fi/%.4fi\"\n"
                 "out=%s.ps\n"
                 "gmt grdimage '%s?elevation' $R $J -Cclasses.cpt -nn -X%.4fi -Y%.4fi -K "
                 "--PS_MEDIA=%s --PS_PAGE_ORIENTATION=portrait >$out\n"
                 "gmt psbasemap $R $J -Bxa1f10m -Bya1f10m -BWSen --FORMAT_GEO_MAP=ddd:mm --MAP_FRAME_TYPE=fancy "
                 "-O -K >>$out\n"
                 "gmt psxy track.txt $R $J -O -K >>$out\n"
                 "gmt psxy vectors.txt $R $J -Sv0.06i+e -Gred -W0.75p,red -N --PROJ_LENGTH_UNIT=inch -O -K >>$out\n"
                 "gmt pstext text.txt $P -F+f+j -N -O >>$out\n",
                 sci.filename().c_str(), static_cast<double>(m.lonmin), static_cast<double>(m.lonmax),
                 static_cast<double>(m.latmin), static_cast<double>(m.latmax), w, h, w, h, w, h, name.c_str(),
                 grid.c_str(), static_cast<double>(f.x1in), static_cast<double>(f.y1in),
                 map.w > map.h ? "10ix8i" : "8ix10i");
}

// The inputs of GMT's pipeline for one mission, in dir, and the script
// that draws it (gmt.sh, writing NAME.ps).
void write_gmt_case(const fs::path& dir, const fs::path& sci, const fs::path& grid, const std::string& name) {
    const std::unique_ptr<track::DiveTable> t = read_mission(sci);
    const PlacedMap map = place(*t, sci);
    fs::create_directories(dir);
    write_classes(dir);
    write_track(dir, *t);
    write_arrows_and_texts(dir, *t, map);
    write_script(dir, sci, grid, name, map);
}

// The global grid in grid_dir, written the first time only.
fs::path global_grid_in(const fs::path& grid_dir) {
    fs::create_directories(grid_dir);
    const fs::path grid = grid_dir / "global_classic.nc";
    if (!fs::exists(grid)) {
        std::fprintf(stderr, "writing %s (once; about a minute)\n", grid.c_str());
        bench::write_global_grid(grid.string() + ".part", false);
        fs::rename(grid.string() + ".part", grid);
    }
    return grid;
}

struct Mission {
    const char* name;
    fs::path sci;
};
using Missions = std::array<Mission, 2>;

struct Timing {
    std::vector<double> wall, cpu;
};

// The times of the measured runs, per mission: track's and GMT's.
struct Timings {
    Timing track[2], gmt[2];
};

// After one unmeasured round (the grid's block and the programs in the
// page cache), rounds of track and GMT on each mission, interleaved.
Timings time_both(const fs::path& binary, const fs::path& work, const fs::path& grid, const Missions& missions,
                  int rounds) {
    auto run_track = [&](int k) {
        return bench::run_process({binary.string(), "-o", "track.eps", missions[k].sci.string(), grid.string()},
                                  work / missions[k].name, work / missions[k].name / "track.log");
    };
    auto run_gmt = [&](int k) {
        return bench::run_process({"sh", "gmt.sh"}, work / missions[k].name, work / missions[k].name / "gmt.log");
    };
    for (int k = 0; k < 2; ++k) {
        run_track(k);
        run_gmt(k);
    }
    Timings out;
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            const bench::ProcessRun a = run_track(k);
            out.track[k].wall.push_back(a.wall);
            out.track[k].cpu.push_back(a.cpu);
            const bench::ProcessRun b = run_gmt(k);
            out.gmt[k].wall.push_back(b.wall);
            out.gmt[k].cpu.push_back(b.cpu);
        }
    return out;
}

// One row of the table: the mission, both tools' medians and their ratio
// against the goal.
void print_row(int k, const Mission& mission, const Timings& t) {
    const double tw = bench::median(t.track[k].wall), tc = bench::median(t.track[k].cpu);
    const double gw = bench::median(t.gmt[k].wall), gc = bench::median(t.gmt[k].cpu);
    char what[64], a[32], b[32], ratio[32];
    std::snprintf(what, sizeof what, "%s dives (%.1f MB)", k == 0 ? "100" : "999",
                  static_cast<double>(fs::file_size(mission.sci)) / 1e6);
    std::snprintf(a, sizeof a, "%.3f s (%.3f s)", tw, tc);
    std::snprintf(b, sizeof b, "%.3f s (%.3f s)", gw, gc);
    std::snprintf(ratio, sizeof ratio, "%.1f x (cpu %.1f x)", gw / tw, gc / tc);
    std::printf("| %-30s | %-24s | %-24s | %-20s | %-8s | %-6s |\n", what, a, b, ratio, ">= 15 x",
                gw / tw >= 15.0 ? "met" : "missed");
}

void print_table(const fs::path& grid, const std::string& load_before, const Missions& missions, const Timings& t) {
    std::printf("grid %s (%.0f MB); load average %s before, %s after\n\n", grid.filename().c_str(),
                static_cast<double>(fs::file_size(grid)) / 1e6, load_before.c_str(), bench::load_average().c_str());
    std::printf("| %-30s | %-24s | %-24s | %-20s | %-8s | %-6s |\n", "mission (science file)", "track, wall (cpu)",
                "GMT, wall (cpu)", "GMT / track", "goal", "");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(32, '-').c_str(), std::string(26, '-').c_str(),
                std::string(26, '-').c_str(), std::string(22, '-').c_str(), std::string(10, '-').c_str(),
                std::string(8, '-').c_str());
    for (int k = 0; k < 2; ++k) print_row(k, missions[k], t);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: gmt_bench TRACK-BINARY WORK-FOLDER GRID-FOLDER [ROUNDS]\n");
        return 2;
    }
    try {
        const fs::path binary = fs::absolute(argv[1]);
        const fs::path work = fs::absolute(argv[2]);
        const fs::path grid_dir = fs::absolute(argv[3]);
        const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
        fs::create_directories(work);
        const fs::path grid = global_grid_in(grid_dir);
        const std::string load_before = bench::load_average();
        const bench::FullMissions in = bench::make_full_missions(work);
        const Missions missions{{{"m100", in.m100}, {"m999", in.m999}}};
        for (const Mission& mi : missions) write_gmt_case(work / mi.name, mi.sci, grid, mi.name);
        const Timings timings = time_both(binary, work, grid, missions, rounds);
        print_table(grid, load_before, missions, timings);
        std::printf("\n(medians of %d rounds, each tool's runs interleaved; GMT: %s)\n", rounds,
                    (work / "m100" / "gmt.sh").c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gmt_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
