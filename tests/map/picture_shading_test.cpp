// The shading as one picture of the cells (PDF, SVG, PNG): it lands on the
// cells the hard copy's rectangles cover, seen through each format's own
// reader; and the choice between the picture and the rectangles.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "orientation_support.h"
#include "qpl/plot.h"
#include "qpl_support.h"
#include "track/io/text/bathy_reader.h"
#include "track/map/shading.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

namespace fs = std::filesystem;
using track::ShadingWay;

const float kLevels[] = {0.0f, 200.0f, 1500.0f};

// A picture file and the device that writes it.
struct PictureFile {
    const char* name;
    qpl::DeviceFactory device;
};

constexpr PictureFile kEps{"map.eps", qpl::make_eps_device}, kPdf{"map.pdf", qpl::make_pdf_device},
    kSvg{"map.svg", qpl::make_svg_device}, kPng{"map.png", qpl::make_png_device};

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A picture as grey levels, row after row.
struct Grey {
    int width = 0, height = 0;
    std::vector<int> v;
    int at(int x, int y) const {
        return v[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)];
    }
};

// A PNG file as grey levels (the mean of red, green and blue); turned a
// quarter turn clockwise when turn is set.
Grey read_png(const fs::path& file, bool turn) {
    Grey g;
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        ADD_FAILURE() << "cannot read " << file;
        return g;
    }
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    g.width = turn ? h : w;
    g.height = turn ? w : h;
    g.v.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            const int sx = turn ? y : x, sy = turn ? h - 1 - x : y;
            std::uint32_t p = 0;
            std::memcpy(&p, d + static_cast<std::ptrdiff_t>(sy) * stride + 4 * sx, 4);
            g.v[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) +
                static_cast<std::size_t>(x)] =
                static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3;
        }
    }
    cairo_surface_destroy(s);
    return g;
}

// Pixels of a whose grey lies outside the greys of b's pixels at most
// reach pixels away each way, widened by tol: edges may lie a little
// apart, or be smoothed, but no other colour may show.
int strays(const Grey& a, const Grey& b, int reach, int tol) {
    int n = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            int lo = 255, hi = 0;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int bx = std::clamp(x + dx, 0, b.width - 1),
                              by = std::clamp(y + dy, 0, b.height - 1);
                    lo = std::min(lo, b.at(bx, by));
                    hi = std::max(hi, b.at(bx, by));
                }
            }
            if (a.at(x, y) < lo - tol || a.at(x, y) > hi + tol) ++n;
        }
    }
    return n;
}

class PictureShading : public ::testing::Test {
protected:
    static void SetUpTestSuite() { grid_ = new track::BathyGrid; }
    static void TearDownTestSuite() { delete grid_; }
    static track::BathyGrid& g() { return *grid_; }

    // The fixture grid read afresh, and its window for the limits m.
    static track::BathyWindow odd_cells(const track::MapLimits& m) {
        miscli::Notes notes;
        track::rdxymap((fs::path(TRACK_SOURCE_DIR) / "tests/fixtures/bathy/odd_cells.bathy").string(), g(), notes);
        return track::cut_window(g(), m);
    }

    static track::BathyGrid* grid_;
    qpltest::ScratchDir dir_;
};
track::BathyGrid* PictureShading::grid_ = nullptr;

// Each format's picture against the hard copy's rectangles, both at 48
// pixels per inch (cells 40 to 48 pixels): the EPS through Ghostscript,
// the PDF through poppler, the SVG through Chromium (which honours the
// request not to smooth the cells; librsvg 2.54 does not), the PNG as
// written. The map's limits cut the outer cells: a corner cell shows a
// fifth of its width, an edge cell a third.
TEST_F(PictureShading, LandsOnTheCellsTheRectanglesCover) {
    // Every reader is installed by tools/install-deps.sh: one that is
    // missing fails the test rather than letting a format go unchecked.
    for (const char* tool : {"gs", "pdftoppm", "chromium"})
        ASSERT_TRUE(have(tool)) << tool << " is not installed (tools/install-deps.sh installs it)";
    constexpr int kDpi = 48;
    // Edges may lie 3 pixels apart: the hard copy's cells reach 0.03 of a
    // spacing into their neighbours (1.2 to 1.5 pixels here), and each
    // renderer rounds an edge to its own pixels (poppler an image's edges
    // to whole pixels). A cell or a sliver of one at the frame's edge is 8
    // pixels or more. Greys may differ by 8 of 255 (191 or 192 for 0.75).
    constexpr int kReach = 3;
    constexpr int kTolerance = 8;
    struct Case {
        const char* what;
        qpl::Orientation orient;
        qpl::MapFrame frame;
        track::MapLimits limits;
    };
    const Case cases[] = {
        {"portrait, limits inside the outer cells",
         qpltest::kPortrait,
         {1.0f, 7.0f, 2.0f, 6.5f},
         {0.3f, 7.6f, 0.4f, 5.8f}},
        {"landscape, limits on the outer cells' centres",
         qpltest::kLandscape,
         {1.0f, 9.0f, 1.0f, 7.0f},
         {0.0f, 8.0f, 0.0f, 6.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool landscape = c.orient == qpltest::kLandscape;
        const int pw = landscape ? 10 : 8, ph = landscape ? 8 : 10;
        const auto draw = [&](const PictureFile& file) {
            const track::BathyWindow w = odd_cells(c.limits);
            plot.plopen_file(file.device, file.name, c.orient, pw * kDpi, ph * kDpi);
            const ShadingWay way = track::pix_cnt(plot, g(), w, kLevels, c.frame, c.limits, 0.0);
            plot.plclosnow();
            return way;
        };
        EXPECT_EQ(draw(kEps), ShadingWay::rectangles);
        for (const PictureFile& file : {kPdf, kSvg, kPng})
            EXPECT_EQ(draw(file), ShadingWay::picture) << file.name;
        const std::string r = std::to_string(kDpi);
        ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" + r +
                               " -dDEVICEWIDTHPOINTS=576 -dDEVICEHEIGHTPOINTS=720 -dFIXEDMEDIA"
                               " -sOutputFile=eps.png map.eps")
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system(("pdftoppm -r " + r + " -singlefile -png map.pdf pdf").c_str()), 0);
        // The hard copy's landscape page lies on its paper a quarter turn
        // counter-clockwise.
        const Grey eps = read_png("eps.png", landscape);

        struct Seen {
            const char* format;
            const char* file;
        };
        std::vector<Seen> seen = {{"PDF", "pdf.png"}, {"PNG", "map.png"}};
        {
            const std::string size = std::to_string(pw * 96) + "," + std::to_string(ph * 96);
            const std::string cmd =
                "chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run "
                "--disable-background-networking --disable-component-update --disable-sync "
                "--user-data-dir=" + (dir_.path() / "profile").string() +
                " --force-device-scale-factor=0.5 --window-size=" +
                size + " --screenshot=" + (dir_.path() / "svg.png").string() + " file://" +
                (dir_.path() / "map.svg").string() + " >/dev/null 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
            seen.push_back({"SVG", "svg.png"});
        }
        for (const Seen& s : seen) {
            const Grey pic = read_png(s.file, false);
            ASSERT_EQ(pic.width, eps.width) << s.format;
            ASSERT_EQ(pic.height, eps.height) << s.format;
            EXPECT_EQ(strays(pic, eps, kReach, kTolerance), 0)
                << s.format << " shows a colour the hard copy has not there";
            EXPECT_EQ(strays(eps, pic, kReach, kTolerance), 0)
                << s.format << " lacks a colour the hard copy has there";
        }
        // The SVG asks not to smooth its cells.
        EXPECT_NE(qpltest::read_file("map.svg").find("style=\"image-rendering:pixelated\""),
                  std::string::npos);
    }
}

// The class of every cell, and the runs counted, against the hard copy:
// the rectangles it paints are the runs. Rows of every length up to 70
// (classes are found sixteen cells at a time, runs eight), changing class
// at every cell or in long stretches, over several rows (the northmost
// first in the picture).
TEST_F(PictureShading, ClassesAndRunsAreThoseTheRectanglesPaint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float kinds[] = {nan, -inf, inf, -5.0f, 0.0f, 100.0f, 200.0f, 300.0f, 1500.0f, 2000.0f};
    // The class the last level below a depth gives it (NaN is above none).
    const auto cls = [](float z) { return z > 1500.0f ? 3 : z > 200.0f ? 2 : z > 0.0f ? 1 : 0; };
    std::mt19937 rnd(7);
    for (int n = 1; n <= 70; ++n) {
        for (int rep = 0; rep < 3; ++rep) {
            const int rows = 1 + rep;
            const unsigned stretch = rep == 0 ? 1u : 1u + rnd() % 20u;
            for (int j = 1; j <= rows; ++j)
                for (int i = 1; i <= n; ++i)
                    g().at(i, j) =
                        (i - 1) % stretch == 0 ? kinds[rnd() % std::size(kinds)] : g().at(i - 1, j);
            // Cells of 1 by 1 degree, all inside the map: no run is cut away.
            const track::BathyWindow w{n, rows, 0.5f, 0.5f, 1.0f, 1.0f};
            const track::MapLimits m{-1.0f, static_cast<float>(n) + 1.0f, -1.0f,
                                     static_cast<float>(rows) + 1.0f};
            const auto cc = track::cell_classes(g(), w, kLevels);
            std::vector<std::uint8_t> row(static_cast<std::size_t>(n));
            for (int r = 0; r < rows; ++r) {
                cc->row(r, 0, row);
                for (int i = 1; i <= n; ++i)
                    ASSERT_EQ(row[static_cast<std::size_t>(i - 1)], cls(g().at(i, rows - r)))
                        << "cell " << i << " of picture row " << r << ", " << n << " cells";
                // Any piece of the row reads the same cells.
                const int c0 = static_cast<int>(rnd() % static_cast<unsigned>(n));
                std::vector<std::uint8_t> piece(rnd() % static_cast<unsigned>(n - c0) + 1);
                cc->row(r, c0, piece);
                for (std::size_t k = 0; k < piece.size(); ++k)
                    ASSERT_EQ(piece[k], row[static_cast<std::size_t>(c0) + k])
                        << "cell " << c0 + 1 + static_cast<int>(k) << " of picture row " << r;
            }
            plot.plopen_capture(qpltest::kPortrait);
            EXPECT_EQ(track::pix_cnt(plot, g(), w, kLevels, {1.0f, 7.0f, 1.0f, 7.0f}, m, 0.0),
                      ShadingWay::rectangles);
            const int fills =
                qpltest::count(plot.plclose_capture(), " } ufill") - 1;  // less the background
            const long long all = track::shading_runs(g(), w, kLevels);
            ASSERT_EQ(all, fills) << n << " cells, " << rows << " rows";
            // Counting up to a limit: at least the limit when there are
            // that many, else all of them.
            for (const long long limit : {0LL, 1LL, all / 2, all, all + 1}) {
                const long long upto = track::shading_runs(g(), w, kLevels, limit);
                if (all >= limit) ASSERT_GE(upto, limit) << "limit " << limit << ", " << n << " cells";
                else ASSERT_EQ(upto, all) << "limit " << limit << ", " << n << " cells";
            }
        }
    }
}

// The picture when the rectangles would number at least the share asked
// for per cell; by default the device's own share, and never on a device
// that takes no pictures.
TEST_F(PictureShading, PictureWhenTheRectanglesAreMany) {
    const double never = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        PictureFile file;
        int cells;                    // in one row
        float depth;                  // of every cell but the first
        std::optional<double> share;  // rectangles per cell from which on a picture
        ShadingWay want;
    };
    const Case cases[] = {
        {"one run in 128 cells", kPng, 128, 100.0f, 1.0 / 128.0, ShadingWay::picture},
        {"one run in 129 cells", kPng, 129, 100.0f, 1.0 / 128.0, ShadingWay::rectangles},
        // 2000 m is in all three classes: three runs.
        {"three runs in 384 cells", kPng, 384, 2000.0f, 1.0 / 128.0, ShadingWay::picture},
        {"three runs in 385 cells", kPng, 385, 2000.0f, 1.0 / 128.0, ShadingWay::rectangles},
        {"no water: no rectangles", kPng, 10, -5.0f, 1.0 / 128.0, ShadingWay::rectangles},
        {"no water, a picture asked for always", kPng, 10, -5.0f, 0.0, ShadingWay::picture},
        {"many runs, a picture never asked for", kPng, 10, 2000.0f, never,
         ShadingWay::rectangles},
        {"the PDF's own share: one run in 256 cells",
         kPdf,
         256,
         100.0f,
         {},
         ShadingWay::picture},
        {"the PDF's own share: one run in 257 cells",
         kPdf,
         257,
         100.0f,
         {},
         ShadingWay::rectangles},
        {"the PNG's own share: one run in 1024 cells",
         kPng,
         1024,
         100.0f,
         {},
         ShadingWay::picture},
        {"the PNG's own share: one run in 1025 cells",
         kPng,
         1025,
         100.0f,
         {},
         ShadingWay::rectangles},
        {"the SVG's own share: one run in 1025 cells",
         kSvg,
         1025,
         100.0f,
         {},
         ShadingWay::rectangles},
        {"the hard copy takes no picture", kEps, 10, 2000.0f, 0.0, ShadingWay::rectangles},
    };
    for (const Case& c : cases) {
        g().at(1, 1) = -5.0f;
        for (int i = 2; i <= c.cells; ++i) g().at(i, 1) = c.depth;
        const track::BathyWindow w{c.cells, 1, 0.5f, 0.5f, 1.0f, 1.0f};
        const track::MapLimits m{0.0f, static_cast<float>(c.cells), 0.0f, 1.0f};
        plot.plopen_file(c.file.device, c.file.name, qpltest::kPortrait, 80, 100);
        EXPECT_EQ(track::pix_cnt(plot, g(), w, kLevels, {1.0f, 7.0f, 1.0f, 2.0f}, m, c.share), c.want)
            << c.what;
        plot.plclosnow();
    }
}

}  // namespace
