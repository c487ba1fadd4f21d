// Two plot contexts share nothing: two maps drawn at once, call by call on
// one thread or each on a thread of its own, give the very files each map
// gives drawn alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "orientation_support.h"
#include "qpl/font/text.h"
#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "qpl_support.h"
#include "track/map/overlay.h"

namespace {

namespace fs = std::filesystem;

// One drawing call of a map.
using Step = std::function<void(qpl::Plot&)>;

// A map that draws every kind of state the context keeps: the colour
// table and grey ramp, the font offset (an italic label, then a plain one
// that must not inherit it), the end of the last text (a continued
// caption), line widths, pen moves, fills and the arrows' work buffers.
struct MapDrawing {
    qpl::Orientation orient;
    int colours;            // defcol
    int first, last;        // dive range
    qpl::MapFrame frame;
    track::MapLimits limits;
    track::DiveTable dives;
    std::vector<int> day;

    std::vector<Step> steps() const {
        const track::Selection sel{first, last, 0.03f, 0, 2};
        return {
            [this](qpl::Plot& p) { p.defcol(colours); },
            [](qpl::Plot& p) { p.defgray(3, 0.5f, 0.0f); },
            [this](qpl::Plot& p) {
                p.gray(2);
                p.shaderect(frame.x1in, frame.y1in, frame.x2in, frame.y2in);
            },
            [](qpl::Plot& p) {
                p.linwid(15);
                p.color(0);
            },
            [this](qpl::Plot& p) {
                qpl::map_axes(p, limits.lonmin, limits.lonmax, limits.latmin, limits.latmax, frame.x1in,
                              frame.x2in, frame.y1in, frame.y2in);
            },
            [this](qpl::Plot& p) { qpl::letter(p, frame.x1in, frame.y2in + 0.2f, 0.12f, 0.0f, "\\IT\\depth "); },
            [](qpl::Plot& p) { qpl::letter(p, 999.0f, 999.0f, 0.12f, 0.0f, "\\SIM\\m"); },
            [this](qpl::Plot& p) { track::draw_scale_arrow(p, frame, 0.03f); },
            [this, sel](qpl::Plot& p) {
                p.color(track::kVectorColour);
                track::draw_vectors(p, dives, sel, frame, limits);
            },
            [this, sel](qpl::Plot& p) {
                p.linwid(20);
                track::draw_track(p, dives, day, sel, frame, limits);
            },
            [this, sel](qpl::Plot& p) {
                p.color(0);
                track::draw_labels(p, dives, sel, frame, limits);
            },
        };
    }
};

// n dives along a slanting line, a day each three dives.
track::DiveTable dives_along(int n, float slope) {
    track::DiveTable t;
    t.ndive = n;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const float x = 0.1f * static_cast<float>(i);
        t.lon1[k] = x;
        t.lon2[k] = x + 0.05f;
        t.lat1[k] = slope * x;
        t.lat2[k] = slope * (x + 0.05f);
        t.t1[k] = static_cast<float>(i / 3);
        t.u[k] = 10.0f - static_cast<float>(i);
        t.v[k] = 5.0f;
        t.flag[k] = 0;
    }
    return t;
}

MapDrawing portrait_map() {
    MapDrawing m{qpltest::kPortrait, 6, 1, 20, {1.0f, 7.0f, 1.0f, 9.0f}, {-0.2f, 2.2f, -0.5f, 2.0f}, {}, {}};
    m.dives = dives_along(24, 0.8f);
    for (int i = 0; i < 24; ++i) m.day.push_back(i / 3);
    return m;
}

MapDrawing landscape_map() {
    MapDrawing m{qpltest::kLandscape, 12, 5, 30, {1.0f, 9.0f, 0.8f, 7.0f}, {0.0f, 3.5f, -1.5f, 0.5f}, {}, {}};
    m.dives = dives_along(30, -0.3f);
    for (int i = 0; i < 30; ++i) m.day.push_back(i / 2);
    return m;
}

// The file's bytes; an SVG's surface number left out, as cairo counts its
// surfaces over the whole process, whoever makes them.
std::string content(const fs::path& file) {
    const std::string text = qpltest::read_file(file);
    if (file.extension() != ".svg") return text;
    return std::regex_replace(text, std::regex("surface[0-9]+"), "surface");
}

// A file format: its extension and the device that writes it.
struct Format {
    const char* ext;
    qpl::DeviceFactory device;
};

const Format kFormats[] = {{".eps", qpl::make_eps_device},
                           {".pdf", qpl::make_pdf_device},
                           {".svg", qpl::make_svg_device},
                           {".png", qpl::make_png_device}};

void open(qpl::Plot& plot, const MapDrawing& m, const Format& f, const std::string& stem) {
    plot.plopen_file(f.device, stem + f.ext, m.orient, 400, 300);
}

// The map drawn alone, by a context of its own.
std::string alone(const MapDrawing& m, const Format& f, const std::string& stem) {
    qpl::Plot plot;
    open(plot, m, f, stem);
    for (const Step& s : m.steps()) s(plot);
    plot.plclosnow();
    return content(stem + f.ext);
}

class PlotContexts : public ::testing::Test {
protected:
    qpltest::ScratchDir dir;
    const MapDrawing a = portrait_map();
    const MapDrawing b = landscape_map();
};

TEST_F(PlotContexts, TwoMapsDrawnCallByCallAreEachTheMapDrawnAlone) {
    for (const Format& f : kFormats) {
        const std::string ext = f.ext;
        SCOPED_TRACE(ext);
        const std::string want_a = alone(a, f, "alone_a");
        const std::string want_b = alone(b, f, "alone_b");
        ASSERT_NE(want_a, want_b);
        qpl::Plot pa, pb;
        open(pa, a, f, "a");
        open(pb, b, f, "b");
        const std::vector<Step> sa = a.steps(), sb = b.steps();
        for (std::size_t i = 0; i < sa.size() || i < sb.size(); ++i) {
            if (i < sa.size()) sa[i](pa);
            if (i < sb.size()) sb[i](pb);
        }
        pb.plclosnow();  // not in the order they were opened
        pa.plclosnow();
        EXPECT_EQ(content("a" + ext), want_a);
        EXPECT_EQ(content("b" + ext), want_b);
    }
}

TEST_F(PlotContexts, TwoMapsDrawnOnTwoThreadsAreEachTheMapDrawnAlone) {
    for (const Format& f : kFormats) {
        const std::string ext = f.ext;
        SCOPED_TRACE(ext);
        const std::string want_a = alone(a, f, "alone_a");
        const std::string want_b = alone(b, f, "alone_b");
        // Each thread draws its map several times over, so that the two
        // overlap for certain.
        constexpr int kRounds = 4;
        const auto draw = [&f](const MapDrawing& m, const std::string& stem) {
            for (int r = 0; r < kRounds; ++r) {
                qpl::Plot plot;
                open(plot, m, f, stem + std::to_string(r));
                for (const Step& s : m.steps()) s(plot);
                plot.plclosnow();
            }
        };
        std::thread ta(draw, std::cref(a), "a");
        std::thread tb(draw, std::cref(b), "b");
        ta.join();
        tb.join();
        for (int r = 0; r < kRounds; ++r) {
            EXPECT_EQ(content("a" + std::to_string(r) + ext), want_a) << r;
            EXPECT_EQ(content("b" + std::to_string(r) + ext), want_b) << r;
        }
    }
}

// A hard copy kept in memory by one context is not disturbed by another
// context's plots meanwhile.
TEST_F(PlotContexts, ACaptureIsItsOwnContextsText) {
    qpl::Plot alone_plot;
    alone_plot.plopen_capture(a.orient);
    for (const Step& s : a.steps()) s(alone_plot);
    const std::string want = alone_plot.plclose_capture();

    qpl::Plot pa, pb;
    pa.plopen_capture(a.orient);
    pb.plopen_capture(b.orient);
    const std::vector<Step> sa = a.steps(), sb = b.steps();
    for (std::size_t i = 0; i < sa.size(); ++i) {
        sa[i](pa);
        if (i < sb.size()) sb[i](pb);
    }
    EXPECT_EQ(pa.plclose_capture(), want);
    EXPECT_NE(pb.plclose_capture(), want);
}

}  // namespace
