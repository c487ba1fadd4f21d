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

// The inputs of GMT's pipeline for one mission, in dir, and the script
// that draws it (gmt.sh, writing NAME.ps). The map's limits and frame are
// the ones track chooses, from track's own code.
void write_gmt_case(const fs::path& dir, const fs::path& sci, const fs::path& grid, const std::string& name) {
    auto t = std::make_unique<track::DiveTable>();
    {
        bench::Quiet q;
        if (track::rd_sci(sci.string(), *t)) throw std::runtime_error("cannot read " + sci.string());
    }
    const int n = t->ndive;
    track::fill(t->u, t->v, t->flag, n);
    track::normalize_longitudes(*t);
    const auto limits = track::data_limits(*t, 1, n);
    if (!limits) throw std::runtime_error("no position in " + sci.string());
    std::optional<qpl::Orientation> orient;
    const track::MapPlacement placed = track::place_map(*t, 1, n, kInchesPerCms, *limits, orient);
    const track::MapLimits& m = placed.limits;
    const qpl::MapFrame& f = placed.frame;
    const float w = f.x2in - f.x1in, h = f.y2in - f.y1in;
    fs::create_directories(dir);

    {  // Heights: land and no data black, then 0-200 m, 200-1500 m and deeper.
        File c(dir / "classes.cpt");
        std::fprintf(c.f,
                     "-20000\twhite\t-1500\twhite\n-1500\t191\t-200\t191\n-200\t128\t0\t128\n0\tblack\t20000\tblack\n"
                     "B\twhite\nF\tblack\nN\tblack\n");
    }
    auto drawable = [&](std::size_t k) {
        return track::pos_present(t->lon1[k], t->lat1[k]) && track::pos_present(t->lon2[k], t->lat2[k]);
    };
    auto with_current = [&](std::size_t k) { return drawable(k) && track::usable_velocity(t->flag[k], t->u[k], t->v[k]); };
    {  // One segment per dive, blue and green alternating with the day.
        File tr(dir / "track.txt");
        const char* colour = "blue";
        int day = static_cast<int>(t->t1[0]);
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
            if (!drawable(k)) continue;
            if (static_cast<int>(t->t1[k]) != day) {
                colour = colour[0] == 'b' ? "green" : "blue";
                day = static_cast<int>(t->t1[k]);
            }
            std::fprintf(tr.f, "> -W1.5p,%s\n%.5f %.5f\n%.5f %.5f\n", colour, static_cast<double>(t->lon1[k]),
                         static_cast<double>(t->lat1[k]), static_cast<double>(t->lon2[k]),
                         static_cast<double>(t->lat2[k]));
        }
    }
    {  // Arrows from the middle of each dive: direction and length on the page.
        File v(dir / "vectors.txt");
        File tx(dir / "text.txt");
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
            if (!with_current(k)) continue;
            const float lon = (t->lon1[k] + t->lon2[k]) / 2.0f, lat = (t->lat1[k] + t->lat2[k]) / 2.0f;
            const double u = t->u[k], vv = t->v[k];
            std::fprintf(v.f, "%.5f %.5f %.2f %.4f\n", static_cast<double>(lon), static_cast<double>(lat),
                         std::atan2(vv, u) * 180.0 / 3.14159265358979323846,
                         std::hypot(u, vv) * static_cast<double>(kInchesPerCms));
            const int dive = static_cast<int>(k) + 1;
            if ((dive - 1) % kPerLabel != 0) continue;
            // The label where track puts it, in inches from the frame's corner.
            const track::PagePoint base = track::us2in(lon, lat, f, m);
            const track::PagePoint tip{base.x + kInchesPerCms * t->u[k], base.y + kInchesPerCms * t->v[k]};
            std::string text = track::label_text(dive);
            text.resize(static_cast<std::size_t>(miscli::ljustn(text)));
            const track::PagePoint at = track::label_origin(plot, base, tip, text);
            text.erase(0, text.find_first_not_of(' '));
            std::fprintf(tx.f, "%.4f %.4f 7.2p,Helvetica BL %s\n", static_cast<double>(at.x - f.x1in),
                         static_cast<double>(at.y - f.y1in), text.c_str());
        }
        // The 25 cm/s arrow above the map (in degrees, as the others: the
        // page is linear in both) with its legend, and the caption.
        const double sx = 2.5, sy = static_cast<double>(h) + 0.2;
        std::fprintf(v.f, "%.6f %.6f 0 %.4f\n",
                     static_cast<double>(m.lonmin) + sx * static_cast<double>(m.lonmax - m.lonmin) / static_cast<double>(w),
                     static_cast<double>(m.latmin) + sy * static_cast<double>(m.latmax - m.latmin) / static_cast<double>(h),
                     25.0 * static_cast<double>(kInchesPerCms));
        std::fprintf(tx.f, "%.4f %.4f 8.6p,Helvetica BL 25 cm/s\n", sx + 25.0 * static_cast<double>(kInchesPerCms) + 0.05,
                     sy);
        std::fprintf(tx.f, "0.1 %.4f 8.6p,Helvetica BL     0  200 1500\n", sy);
    }
    File s(dir / "gmt.sh");
    const bool landscape = w > h;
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
                 static_cast<double>(m.latmin), static_cast<double>(m.latmax), static_cast<double>(w),
                 static_cast<double>(h), static_cast<double>(w), static_cast<double>(h), static_cast<double>(w),
                 static_cast<double>(h), name.c_str(), grid.c_str(), static_cast<double>(f.x1in),
                 static_cast<double>(f.y1in), landscape ? "10ix8i" : "8ix10i");
}

struct Timing {
    std::vector<double> wall, cpu;
};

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
        fs::create_directories(grid_dir);
        const fs::path grid = grid_dir / "global_classic.nc";
        if (!fs::exists(grid)) {
            std::fprintf(stderr, "writing %s (once; about a minute)\n", grid.c_str());
            bench::write_global_grid(grid.string() + ".part", false);
            fs::rename(grid.string() + ".part", grid);
        }
        const std::string load_before = bench::load_average();
        const bench::FullMissions in = bench::make_full_missions(work);
        const struct {
            const char* name;
            fs::path sci;
        } missions[] = {{"m100", in.m100}, {"m999", in.m999}};
        for (const auto& mi : missions) write_gmt_case(work / mi.name, mi.sci, grid, mi.name);

        auto run_track = [&](int k) {
            return bench::run_process({binary.string(), "-o", "track.eps", missions[k].sci.string(), grid.string()},
                                      work / missions[k].name, work / missions[k].name / "track.log");
        };
        auto run_gmt = [&](int k) {
            return bench::run_process({"sh", "gmt.sh"}, work / missions[k].name, work / missions[k].name / "gmt.log");
        };
        // One unmeasured round: the grid's block and the programs in the page cache.
        for (int k = 0; k < 2; ++k) {
            run_track(k);
            run_gmt(k);
        }
        Timing tr[2], gm[2];
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < 2; ++k) {
                const bench::ProcessRun a = run_track(k);
                tr[k].wall.push_back(a.wall);
                tr[k].cpu.push_back(a.cpu);
                const bench::ProcessRun b = run_gmt(k);
                gm[k].wall.push_back(b.wall);
                gm[k].cpu.push_back(b.cpu);
            }

        std::printf("grid %s (%.0f MB); load average %s before, %s after\n\n", grid.filename().c_str(),
                    static_cast<double>(fs::file_size(grid)) / 1e6, load_before.c_str(), bench::load_average().c_str());
        std::printf("| %-30s | %-24s | %-24s | %-20s | %-8s | %-6s |\n", "mission (science file)", "track, wall (cpu)",
                    "GMT, wall (cpu)", "GMT / track", "goal", "");
        std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(32, '-').c_str(), std::string(26, '-').c_str(),
                    std::string(26, '-').c_str(), std::string(22, '-').c_str(), std::string(10, '-').c_str(),
                    std::string(8, '-').c_str());
        for (int k = 0; k < 2; ++k) {
            const double tw = bench::median(tr[k].wall), tc = bench::median(tr[k].cpu);
            const double gw = bench::median(gm[k].wall), gc = bench::median(gm[k].cpu);
            char what[64], a[32], b[32], ratio[32];
            std::snprintf(what, sizeof what, "%s dives (%.1f MB)", k == 0 ? "100" : "999",
                          static_cast<double>(fs::file_size(missions[k].sci)) / 1e6);
            std::snprintf(a, sizeof a, "%.3f s (%.3f s)", tw, tc);
            std::snprintf(b, sizeof b, "%.3f s (%.3f s)", gw, gc);
            std::snprintf(ratio, sizeof ratio, "%.1f x (cpu %.1f x)", gw / tw, gc / tc);
            std::printf("| %-30s | %-24s | %-24s | %-20s | %-8s | %-6s |\n", what, a, b, ratio, ">= 15 x",
                        gw / tw >= 15.0 ? "met" : "missed");
        }
        std::printf("\n(medians of %d rounds, each tool's runs interleaved; GMT: %s)\n", rounds,
                    (work / "m100" / "gmt.sh").c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gmt_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
