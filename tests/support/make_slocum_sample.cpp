// Writes a mission held in a science file (*.SCI) again as Slocum segment
// files, one per dive (the tests' own writer, slocum_writer.h): the dive's
// start and end fixes, its current as the glider reports it after
// surfacing (m/s), named 0160SSSS.sbd (SSSS the dive) with the long name
// in the header. For the tests, the benchmark and the README's pictures.
//
//   make_slocum_sample [--compressed] [--factored] [--little-endian]
//                      [--year Y] [--copies N] SCIFILE OUTDIR
//
// --factored leaves the sensor list out of the files and writes it as
// OUTDIR/cache/<crc>.cac; --copies N writes the mission N times over, as
// missions 0160, 0161, ... (a season's worth of files for the benchmark).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "slocum_writer.h"
#include "track/io/text/sci_reader.h"

namespace {

void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
    if (!f) {
        std::fprintf(stderr, "make_slocum_sample: cannot write %s\n", p.c_str());
        std::exit(1);
    }
}

double seconds_of(float day, int year) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mday = 1;
    return static_cast<double>(timegm(&tm)) + (static_cast<double>(day) - 1.0) * 86400.0;
}

}  // namespace

int main(int argc, char** argv) {
    bool compressed = false, factored = false, big = true;
    int year = 2025, copies = 1;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string a = argv[i];
        if (a == "--compressed") compressed = true;
        else if (a == "--factored") factored = true;
        else if (a == "--little-endian") big = false;
        else if (a == "--year" && i + 1 < argc) year = std::atoi(argv[++i]);
        else if (a == "--copies" && i + 1 < argc) copies = std::atoi(argv[++i]);
        else break;
    }
    if (argc - i != 2) {
        std::fprintf(stderr,
                     "usage: make_slocum_sample [--compressed] [--factored] [--little-endian] [--year Y] "
                     "[--copies N] SCIFILE OUTDIR\n");
        return 2;
    }
    auto t = std::make_unique<track::DiveTable>();
    if (const auto e = track::rd_sci(miscli::InputName::whole(argv[i]), *t)) {
        std::fprintf(stderr, "make_slocum_sample:%s\n", e->line().c_str());
        return 1;
    }
    const std::filesystem::path out = argv[i + 1];
    std::filesystem::create_directories(out);
    slocumtest::FileOptions o;
    o.big_endian = big;
    o.factored = factored;
    if (factored) {
        std::filesystem::create_directories(out / "cache");
        write(out / "cache" / (o.crc + ".cac"), slocumtest::SegmentWriter(slocumtest::flight_sensors(), o).sensor_list());
    }
    const double season = 86400.0 * 7;  // each copy a week after the last
    for (int copy = 0; copy < copies; ++copy) {
        for (int d = 1; d <= t->ndive; ++d) {
            const auto k = static_cast<std::size_t>(d - 1);
            slocumtest::DiveSpec s;
            s.start = seconds_of(t->t1[k], year) + season * copy;
            s.end = seconds_of(t->t2[k], year) + season * copy;
            s.lat0 = t->lat1[k];
            s.lon0 = t->lon1[k];
            s.lat1 = track::lat_present(t->lat2[k]) ? t->lat2[k] : NAN;
            s.lon1 = track::lon_present(t->lon2[k]) ? t->lon2[k] : NAN;
            if (!track::vel_missing(t->u[k]) && !track::vel_missing(t->v[k])) {
                s.vx = static_cast<double>(t->u[k]) / 100.0;
                s.vy = static_cast<double>(t->v[k]) / 100.0;
            }
            char name[16], full[64];
            std::snprintf(name, sizeof name, "%04d%04d", (160 + copy) % 10000, d % 10000);
            std::snprintf(full, sizeof full, "unit_104-%d-%03d-%d-%d", year, static_cast<int>(t->t1[0]), copy, d);
            o.the8x3 = name;
            o.full = full;
            const std::string plain = slocumtest::dive_segment(s, o).bytes();
            write(out / (std::string(name) + (compressed ? ".scd" : ".sbd")),
                  compressed ? slocumtest::compress(plain) : plain);
        }
    }
    return 0;
}
