// Times the hard-copy writer (one million pen lines, one hundred thousand
// 4-vertex fills, into a real OUTnn.EPS file) and, when a display is there,
// one hundred thousand filled rectangles reaching the window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "qpl/colour.h"
#include "qpl/fill.h"
#include "qpl/devices/kit.h"
#include "qpl/plot.h"

namespace {

// The plot context every drawing of these benchmarks goes to.
qpl::Plot plot;

namespace fs = std::filesystem;

// Runs in a scratch directory so that the OUTnn.EPS files go nowhere else.
struct Scratch {
    Scratch() {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("qpl_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~Scratch() {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    fs::path old, dir;
};

// Quiet plopen: the " Open" line would go between the benchmark's figures.
void open_hard_copy() {
    std::FILE* saved = stdout;
    stdout = std::fopen("/dev/null", "w");
    plot.plopen(qpl::DeviceKind::hard_copy, qpl::Orientation::portrait);
    std::fclose(stdout);
    stdout = saved;
}

void BM_PenLines(benchmark::State& state) {
    Scratch s;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        open_hard_copy();
        plot.defcol(6);
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i % 10000) * 0.001f;
            plot.ploti(t * 0.8f, 10.0f - t, (i & 7) == 0 ? 3 : 2);
        }
        plot.plclosnow();
        fs::remove("OUT01.EPS");
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PenLines)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Fills(benchmark::State& state) {
    Scratch s;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        open_hard_copy();
        plot.defgray(3, 0.5f, 0.0f);
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(i % 300) * 0.025f;
            const float y = static_cast<float>(i / 300 % 300) * 0.03f;
            plot.gray(i % 3 + 1);
            plot.shaderect(x, y, x + 0.025f, y + 0.03f);
        }
        plot.plclosnow();
        fs::remove("OUT01.EPS");
    }
    // Each fill is 8 lines, its selection one more.
    state.counters["lines/s"] = benchmark::Counter(
        9.0 * static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["fills/s"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Fills)->Arg(100000)->Unit(benchmark::kMillisecond);

// 100,000 filled rectangles (300 x 334 cells over the frame) drawn into the
// window and shown; the window is opened once, outside the timing.
void BM_WindowFills(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    std::unique_ptr<qpl::WindowKit> kit = display && *display ? qpl::make_sdl_kit() : nullptr;
    if (!kit) {
        state.SkipWithError("no display: run under Xvfb (xvfb-run) to time the window");
        for (auto _ : state) {
        }
        return;
    }
    const int n = static_cast<int>(state.range(0));
    kit->open_window();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            const float x0 = static_cast<float>(i % 300) * (10.0f / 300.0f);
            const float y0 = static_cast<float>(i / 300) * (8.0f / 334.0f);
            const float xs[4] = {x0, x0, x0 + 10.0f / 300.0f, x0 + 10.0f / 300.0f};
            const float ys[4] = {y0, y0 + 8.0f / 334.0f, y0 + 8.0f / 334.0f, y0};
            kit->set_colour(static_cast<std::uint32_t>(i % 256) * 65793u);
            kit->fill_polygon(xs, ys);
        }
        kit->flush();
        state.PauseTiming();
        kit->close_window();
        kit->open_window();
        state.ResumeTiming();
    }
    kit->close_window();
    state.counters["fills/s"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowFills)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
