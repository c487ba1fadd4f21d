// The science file at full size: the reader alone over a 999-dive file
// with full profiles (6.4 MB) beside a bare line scan of the same file,
// and whole runs of the real program (track -o FILE.eps SCI BATHY) on the
// realistic 541 x 325 grid with 100 and with 999 such dives, interleaved.
// Prints one table of medians.
//
//   sci_bench TRACK-BINARY WORK-FOLDER [ROUNDS]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "inputs.h"
#include "track/io/text/sci_reader.h"
#include "track/model/dives.h"

namespace {

using bench::fs::path;

// Every line of the file found with memchr through the same 64 KiB
// buffer the reader uses: the floor of any reader that looks at each byte.
double bare_lines(const path& file, long long& lines) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + file.string());
    static char buf[1 << 16];
    const double t0 = bench::wall_seconds();
    lines = 0;
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        const char* p = buf;
        const char* end = buf + got;
        while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            ++lines;
            p = static_cast<const char*>(nl) + 1;
        }
    }
    const double t = bench::wall_seconds() - t0;
    std::fclose(f);
    return t;
}

// One read of the file into the table; seconds of elapsed time.
double read_once(const path& file, track::DiveTable& t) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + file.string());
    const double t0 = bench::wall_seconds();
    const auto report = track::rd_sci(f, "full999.SCI", t);
    const double s = bench::wall_seconds() - t0;
    std::fclose(f);
    if (report || t.ndive != 999) throw std::runtime_error("the 999-dive file did not read whole");
    return s;
}

// The reader alone and the bare scan of the 999-dive file, alternating,
// ten reads a round (after one unmeasured read, to fill the page cache).
struct ReaderTimes {
    std::vector<double> reader, bare;
    long long lines = 0;
};

ReaderTimes time_reader(const path& m999, int rounds) {
    auto table = std::make_unique<track::DiveTable>();
    ReaderTimes out;
    read_once(m999, *table);
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 10; ++k) {
            out.reader.push_back(read_once(m999, *table));
            out.bare.push_back(bare_lines(m999, out.lines));
        }
    return out;
}

// Whole runs on the 100-dive [0] and the 999-dive [1] mission,
// interleaved, after one unmeasured run of each.
struct WholeRuns {
    std::vector<double> wall[2], cpu[2], rss[2];
};

WholeRuns time_whole_runs(const bench::Setup& setup, const bench::FullMissions& in) {
    const auto& [binary, work, rounds] = setup;
    auto run = [&](const path& sci, const char* out) {
        return bench::run_process({binary.string(), "-o", out, sci.filename().string(), "coast.bathy"}, work,
                                  work / "sci_bench.log");
    };
    WholeRuns out;
    const path missions[2] = {in.m100, in.m999};
    const char* outs[2] = {"full100.eps", "full999.eps"};
    for (int k = 0; k < 2; ++k) run(missions[k], outs[k]);
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            const bench::ProcessRun p = run(missions[k], outs[k]);
            out.wall[k].push_back(p.wall);
            out.cpu[k].push_back(p.cpu);
            out.rss[k].push_back(p.rss_mb);
        }
    return out;
}

void print_row(const char* measure, const char* result, const char* goal, const char* verdict) {
    std::printf("| %-54s | %-28s | %-11s | %-6s |\n", measure, result, goal, verdict);
}

// The table of medians for a science file of mb megabytes, with its goals.
void print_table(double mb, const ReaderTimes& rd, const WholeRuns& w, const std::string& load_before, int rounds) {
    const double reader_s = bench::median(rd.reader), bare_s = bench::median(rd.bare);
    const double wall_ratio = bench::median(w.wall[1]) / bench::median(w.wall[0]);
    const double cpu_ratio = bench::median(w.cpu[1]) / bench::median(w.cpu[0]);
    std::printf("science file: %.2f MB, 999 dives, %lld lines; load average %s before, %s after\n\n", mb, rd.lines,
                load_before.c_str(), bench::load_average().c_str());
    print_row("measure", "result", "goal", "");
    std::printf("|%s|%s|%s|%s|\n", std::string(56, '-').c_str(), std::string(30, '-').c_str(),
                std::string(13, '-').c_str(), std::string(8, '-').c_str());
    char v[64];
    std::snprintf(v, sizeof v, "%.1f ms = %.0f MB/s", bare_s * 1e3, mb / bare_s);
    print_row("bare line scan (fread + memchr), 999 dives", v, "", "");
    std::snprintf(v, sizeof v, "%.1f ms = %.0f MB/s", reader_s * 1e3, mb / reader_s);
    print_row("science reader alone (rd_sci), 999 dives", v, ">= 400 MB/s", mb / reader_s >= 400.0 ? "met" : "missed");
    for (int k = 0; k < 2; ++k) {
        std::snprintf(v, sizeof v, "%.3f s (cpu %.3f s)", bench::median(w.wall[k]), bench::median(w.cpu[k]));
        const char* what[2] = {"whole run to EPS, 100 dives, 541 x 325 grid",
                               "whole run to EPS, 999 dives, 541 x 325 grid"};
        print_row(what[k], v, "", "");
    }
    std::snprintf(v, sizeof v, "%.2f x (cpu %.2f x)", wall_ratio, cpu_ratio);
    print_row("999 dives / 100 dives, whole run", v, "<= 1.5 x", wall_ratio <= 1.5 ? "met" : "missed");
    std::printf("\n(medians: reader and scan of %d reads, whole runs of %d rounds; peak memory %.1f / %.1f MB)\n",
                rounds * 10, rounds, *std::max_element(w.rss[0].begin(), w.rss[0].end()),
                *std::max_element(w.rss[1].begin(), w.rss[1].end()));
}

}  // namespace

int main(int argc, char** argv) {
    bench::Setup setup;
    if (!bench::parse_setup(argc, argv, setup)) return 2;
    try {
        const std::string load_before = bench::load_average();
        const bench::FullMissions in = bench::make_full_missions(setup.work);
        const double mb = static_cast<double>(bench::fs::file_size(in.m999)) / 1e6;
        const ReaderTimes reader = time_reader(in.m999, setup.rounds);
        const WholeRuns runs = time_whole_runs(setup, in);
        print_table(mb, reader, runs, load_before, setup.rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sci_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
