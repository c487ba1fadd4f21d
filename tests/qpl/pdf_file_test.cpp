// The PDF writer: numbers as its operators write them, files that a strict
// reader (qpdf) finds whole, pictures of cells of every depth shown in
// their colours by poppler, and a write failure that leaves no file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "orientation_support.h"
#include "qpl/colour.h"
#include "qpl/devices/pdf_document.h"
#include "qpl/fill.h"
#include "qpl/plot.h"
#include "qpl_support.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

namespace fs = std::filesystem;

TEST(PdfNumber, AtMostThreeDecimalsAndNoTrailingZeros) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double v;
        const char* want;
    } cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {-1.0, "-1"},
        {0.5, "0.5"},
        {12.3456, "12.346"},
        {576.0, "576"},
        {0.001, "0.001"},
        {0.0104, "0.01"},
        {-0.0004, "0"},
        {-0.0006, "-0.001"},
        {999.9996, "1000"},
        {-2.05, "-2.05"},
        {72000.125, "72000.125"},
        {nan, "0"},
        {1e12, "0"},
        {-1e12, "0"},
    };
    for (const auto& c : cases) {
        std::string s = "x";
        qpl::pdf::put_number(s, c.v);
        EXPECT_EQ(s, std::string("x") + c.want) << c.v;
    }
}

// Runs a program over the file; its whole output.
std::string output_of(const std::string& command) {
    const std::string log = "cmd.log";
    const int rc = std::system((command + " >" + log + " 2>&1").c_str());
    std::string out = qpltest::read_file(log);
    fs::remove(log);
    return "status " + std::to_string(rc) + "\n" + out;
}

// qpdf reads every object through the cross-reference table, every stream
// through its length and filter, and says so when anything is off.
void expect_whole(const std::string& file) {
    const std::string out = output_of("qpdf --check '" + file + "'");
    EXPECT_NE(out.find("status 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

class PdfFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system("command -v qpdf >/dev/null && command -v pdftoppm >/dev/null"), 0)
            << "qpdf and pdftoppm (poppler-utils) are needed";
    }
    qpltest::ScratchDir dir_;
};

// Pages of every kind a map makes: lines over more than one piece of the
// compressed content, fills gathered and alone, a picture, both
// orientations, the page and the drawing.
TEST_F(PdfFile, EveryPageIsWhole) {
    for (const qpl::Orientation orient : {qpltest::kPortrait, qpltest::kLandscape}) {
        for (const bool fit : {false, true}) {
            SCOPED_TRACE(testing::Message() << orient << (fit ? " fitted" : " page"));
            plot.plopen_file(qpl::make_pdf_device, "t.pdf", orient, 10, 10, fit);
            plot.defcol(6);
            for (int i = 0; i < 20000; ++i) {
                plot.color(1 + i / 5000);
                plot.ploti(1.0f + static_cast<float>(i % 400) * 0.01f,
                           1.0f + static_cast<float>(i / 400) * 0.1f, i % 400 == 0 ? 3 : 2);
            }
            plot.color(5);
            plot.shaderect(1.0f, 6.0f, 2.0f, 7.0f);
            const std::array<float, 4> bow_x{3.0f, 4.0f, 3.0f, 4.0f}, bow_y{6.0f, 7.0f, 7.0f, 6.0f};
            plot.shade(bow_x, bow_y);  // crosses itself: filled alone
            qpl::CellPicture p;
            p.columns = 3;
            p.rows = 2;
            p.cells = qpl::stored_cells(3, {0, 1, 2, 3, 1, 0});
            p.x0 = 5.0f;
            p.y0 = 7.0f;
            p.cell_w = 0.5f;
            p.cell_h = -0.5f;
            p.clip_x1 = 5.0f;
            p.clip_y1 = 6.0f;
            p.clip_x2 = 6.5f;
            p.clip_y2 = 7.0f;
            EXPECT_TRUE(plot.shade_cells(p));
            plot.plclosnow();
            expect_whole("t.pdf");
            const std::string info = output_of("pdfinfo t.pdf");
            EXPECT_NE(info.find("Creator:         track"), std::string::npos) << info;
        }
    }
}

struct Rgb {
    int r, g, b;
};

// The pixel (x, y) of a PPM file poppler wrote.
Rgb pixel(const std::string& ppm, int width, int x, int y) {
    // "P6\nW H\n255\n" then the pixels.
    std::size_t at = 0;
    for (int fields = 0; fields < 4; ++at)
        if (ppm[at] == '\n' || ppm[at] == ' ') ++fields;
    const std::size_t k = at + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x));
    return {static_cast<unsigned char>(ppm[k]), static_cast<unsigned char>(ppm[k + 1]),
            static_cast<unsigned char>(ppm[k + 2])};
}

// A picture's cells are packed into the fewest bits that hold its largest
// index (1, 2, 4 or 8), a row of them ending within a byte: every cell
// shows the colour a fill of its index shows, drawn beside it on the same
// page, on either page.
TEST_F(PdfFile, EachCellOfAPictureShowsItsColourAtEveryDepth) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> cells;  // 5 columns, 2 rows
    } cases[] = {
        {"1 bit", {0, 1, 1, 0, 1, 1, 0, 0, 1, 0}},
        {"2 bits", {0, 1, 2, 3, 1, 3, 2, 1, 0, 2}},
        {"4 bits", {5, 0, 7, 1, 2, 6, 3, 4, 15, 9}},
        {"8 bits", {200, 0, 1, 2, 3, 4, 5, 6, 7, 1}},
    };
    for (const qpl::Orientation orient : {qpltest::kPortrait, qpltest::kLandscape}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << orient << ", " << c.what);
            plot.plopen_file(qpl::make_pdf_device, "t.pdf", orient, 10, 10);
            plot.defcol(6);
            // The picture: cells of half an inch from (1, 1) up.
            qpl::CellPicture p;
            p.columns = 5;
            p.rows = 2;
            p.cells = qpl::stored_cells(5, c.cells);
            p.palette = qpl::Palette::rgb;
            p.x0 = 1.0f;
            p.y0 = 2.0f;
            p.cell_w = 0.5f;
            p.cell_h = -0.5f;
            p.clip_x1 = 0.0f;
            p.clip_y1 = 0.0f;
            p.clip_x2 = 7.0f;
            p.clip_y2 = 7.0f;
            ASSERT_TRUE(plot.shade_cells(p));
            // The same cells as fills, two inches higher.
            for (int r = 0; r < 2; ++r) {
                for (int col = 0; col < 5; ++col) {
                    plot.color(c.cells[static_cast<std::size_t>(r * 5 + col)]);
                    const float x = 1.0f + 0.5f * static_cast<float>(col),
                                y = 4.0f - 0.5f * static_cast<float>(r);
                    plot.shaderect(x, y - 0.5f, x + 0.5f, y);
                }
            }
            plot.plclosnow();
            expect_whole("t.pdf");
            ASSERT_EQ(std::system("pdftoppm -r 20 -singlefile t.pdf t"), 0);
            const std::string ppm = qpltest::read_file("t.ppm");
            const int width = orient == qpltest::kLandscape ? 200 : 160, height = orient == qpltest::kLandscape ? 160 : 200;
            for (int r = 0; r < 2; ++r) {
                for (int col = 0; col < 5; ++col) {
                    // The cell's centre in pixels, 20 an inch, from the top.
                    const double x = 1.25 + 0.5 * col, y = 1.75 - 0.5 * r;
                    const int px = static_cast<int>(x * 20.0),
                              py = height - 1 - static_cast<int>(y * 20.0);
                    const Rgb cell = pixel(ppm, width, px, py);
                    const Rgb fill = pixel(ppm, width, px, py - 40);
                    EXPECT_NEAR(cell.r, fill.r, 1) << "cell " << col << "," << r;
                    EXPECT_NEAR(cell.g, fill.g, 1) << "cell " << col << "," << r;
                    EXPECT_NEAR(cell.b, fill.b, 1) << "cell " << col << "," << r;
                }
            }
        }
    }
}

TEST_F(PdfFile, AWriteFailureEndsTheProgramAndLeavesNoFile) {
    const std::string line = qpltest::fatal_line_within_file_size(4096, [] {
        plot.plopen_file(qpl::make_pdf_device, "t.pdf", qpltest::kPortrait, 10, 10);
        // Lines of random-looking lengths compress poorly: far beyond 4 kB.
        for (long long i = 0; i < 50000; ++i)
            plot.ploti(1.0f + static_cast<float>((i * 7919) % 1000) * 0.005f,
                       1.0f + static_cast<float>((i * 104729) % 997) * 0.007f, i % 2 == 0 ? 3 : 2);
        plot.plclosnow();
    });
    EXPECT_EQ(line, " Cannot write t.pdf: File too large");
    EXPECT_TRUE(fs::is_empty(dir_.path()));
    // The next PDF starts clean.
    plot.plopen_file(qpl::make_pdf_device, "t.pdf", qpltest::kPortrait, 10, 10);
    plot.ploti(1.0f, 1.0f, 3);
    plot.ploti(2.0f, 2.0f, 2);
    plot.plclosnow();
    expect_whole("t.pdf");
}

}  // namespace
