// The picture-file devices through the plot library's own calls: what a
// PNG shows when read back by a PNG decoder (the page upright, colours as
// on paper, fills held on the page as the hard copy holds them, shading
// without seams, pictures of cells in their place), the PNG of indexed
// colours a picture goes into an SVG as, a file that cannot be made, and
// the SVG page kept in memory.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "orientation_support.h"
#include "qpl/colour.h"
#include "qpl/devices/png_writer.h"
#include "qpl/devices/registry.h"
#include "qpl/fill.h"
#include "qpl/plot.h"
#include "qpl_support.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// A PNG plot at 100 pixels per inch, read back once drawn.
class PngPlot : public ::testing::Test {
protected:
    void open(qpl::Orientation orient) {
        landscape_ = orient == qpltest::kLandscape;
        plot.plopen_file(qpl::make_png_device, "t.png", orient, landscape_ ? 1000 : 800, landscape_ ? 800 : 1000);
    }
    void close() {
        plot.plclosnow();
        img_ = cairo_image_surface_create_from_png("t.png");
        ASSERT_EQ(cairo_surface_status(img_), CAIRO_STATUS_SUCCESS);
    }
    void TearDown() override {
        if (img_) cairo_surface_destroy(img_);
    }
    // The pixel at page point (x, y), inches from the lower left.
    Rgb at(float x, float y) const {
        const int px = static_cast<int>(x * 100.0f);
        const int py = (landscape_ ? 800 : 1000) - 1 - static_cast<int>(y * 100.0f);
        const unsigned char* d = cairo_image_surface_get_data(img_);
        const int stride = cairo_image_surface_get_stride(img_);
        std::uint32_t v = 0;
        std::memcpy(&v, d + py * stride + px * 4, 4);
        return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
    }

    qpltest::ScratchDir dir_;
    bool landscape_ = false;
    cairo_surface_t* img_ = nullptr;
};

TEST_F(PngPlot, PortraitAndLandscapePagesStandUpright) {
    for (qpl::Orientation orient : {qpltest::kPortrait, qpltest::kLandscape}) {
        SCOPED_TRACE(orient);
        open(orient);
        plot.color(0);
        plot.shaderect(1.0f, 1.0f, 3.0f, 2.0f);  // a bar near the lower left
        close();
        EXPECT_EQ(at(2.0f, 1.5f), kBlack);
        EXPECT_EQ(at(1.5f, 2.5f), kWhite);  // above it
        EXPECT_EQ(at(3.5f, 1.5f), kWhite);  // right of it
        EXPECT_EQ(at(0.1f, 0.1f), kWhite);  // the page is white
        cairo_surface_destroy(img_);
        img_ = nullptr;
    }
}

TEST_F(PngPlot, ColoursAreThoseOfThePaper) {
    open(qpltest::kPortrait);
    plot.defcol(6);
    plot.defgray(3, 0.5f, 0.0f);
    const struct {
        bool grey;
        int index;
        Rgb want;
    } cases[] = {
        {false, 0, kBlack},          {false, 1, {0, 0, 255}},   {false, 5, {255, 0, 0}},
        {false, 7, kWhite},          {false, -1, kWhite},       {true, 1, {128, 128, 128}},
        {true, 2, {191, 191, 191}},  // 0.75 as written
        {true, 0, kBlack},           // GRY00: black on paper (white on the screen)
        {true, 9, kWhite},           // above the ramp: its last level
        {true, -2, kBlack},
    };
    float x = 0.5f;
    for (const auto& c : cases) {
        c.grey ? plot.gray(c.index) : plot.color(c.index);
        plot.shaderect(x, 1.0f, x + 0.5f, 2.0f);
        x += 0.7f;
    }
    close();
    x = 0.5f;
    for (const auto& c : cases) {
        EXPECT_EQ(at(x + 0.25f, 1.5f), c.want) << (c.grey ? "gray " : "color ") << c.index;
        x += 0.7f;
    }
}

TEST_F(PngPlot, ShadingCellsMeetWithoutSeams) {
    open(qpltest::kPortrait);
    plot.defgray(3, 0.5f, 0.0f);
    plot.color(0);
    plot.shaderect(1.0f, 1.0f, 5.0f, 2.0f);
    plot.gray(2);
    // Cells that touch at edges off the pixel grid, as the shading draws them.
    for (int i = 0; i < 290; ++i) {
        const float x0 = 1.0f + 0.0137f * static_cast<float>(i);
        plot.shaderect(x0, 1.0f, x0 + 0.0137f, 2.0f);
    }
    close();
    int other = 0;
    for (float x = 1.02f; x < 4.95f; x += 0.01f) other += at(x, 1.5f) == Rgb{191, 191, 191} ? 0 : 1;
    EXPECT_EQ(other, 0) << "background shows between cells";
    EXPECT_EQ(at(4.99f, 1.5f), kBlack);  // beyond the last cell
}

TEST_F(PngPlot, FillsOfOneColourCoverTheirUnion) {
    open(qpltest::kPortrait);
    plot.color(0);
    // Two arrow-like polygons overlapping, one running clockwise, the other
    // counter-clockwise, with the colour selected again between them.
    const float ax[] = {1.0f, 3.0f, 3.0f, 2.0f, 1.0f};
    const float ay[] = {1.0f, 1.0f, 3.0f, 2.0f, 3.0f};
    const float bx[] = {1.5f, 1.5f, 2.5f, 3.5f, 3.5f};
    const float by[] = {1.5f, 2.5f, 2.0f, 2.5f, 1.5f};
    plot.shade(ax, ay);
    plot.color(0);
    plot.shade(bx, by);
    // A polygon crossing itself keeps its own winding: a bow tie.
    const float cx[] = {5.0f, 7.0f, 5.0f, 7.0f};
    const float cy[] = {1.0f, 3.0f, 3.0f, 1.0f};
    plot.shade(cx, cy);
    close();
    EXPECT_EQ(at(2.0f, 1.75f), kBlack);  // both
    EXPECT_EQ(at(1.2f, 1.2f), kBlack);   // the first only
    EXPECT_EQ(at(3.3f, 2.0f), kBlack);   // the second only
    EXPECT_EQ(at(2.0f, 2.8f), kWhite);   // in the first one's notch
    EXPECT_EQ(at(6.0f, 2.8f), kBlack);   // the bow tie's upper wing
    EXPECT_EQ(at(6.0f, 1.2f), kBlack);   // its lower wing
    EXPECT_EQ(at(5.2f, 2.0f), kWhite);   // beside the crossing
}

TEST_F(PngPlot, FillsAreHeldOnThePageAndLinesKeepTheirWidth) {
    open(qpltest::kPortrait);
    plot.color(0);
    // A vertex far above the page sits on its top edge, as in the hard copy.
    const float tx[] = {1.0f, 2.0f, 1.0f};
    const float ty[] = {1.0f, 1.0f, 1000.0f};
    plot.shade(tx, ty);
    plot.shaderect(6.0f, 1.0f, 7.0f, 2.0f);  // a rectangle, then lines at once
    plot.linwid(20);  // 0.02 inch: 2 pixels
    plot.ploti(3.0f, 5.0f, 3);
    plot.ploti(7.0f, 5.0f, 2);
    // A point that is no number draws nothing from or to it.
    plot.ploti(std::nanf(""), 6.0f, 2);
    plot.ploti(3.0f, 7.0f, 2);
    close();
    EXPECT_EQ(at(1.02f, 9.5f), kBlack);
    EXPECT_EQ(at(6.5f, 1.5f), kBlack);
    EXPECT_EQ(at(1.5f, 9.5f), kWhite);
    EXPECT_EQ(at(5.0f, 5.0f), kBlack);
    EXPECT_EQ(at(5.0f, 5.05f), kWhite);
    EXPECT_EQ(at(5.0f, 4.95f), kWhite);
    EXPECT_EQ(at(5.0f, 6.0f), kWhite);
}

// A picture of 3 by 2 cells, an inch each, its third column half outside
// the clip: each cell shows its colour as a fill in it would, on either
// page, and the colour selected before stays selected.
TEST_F(PngPlot, CellPicturesShowEachCellInItsColourInItsPlace) {
    struct Case {
        qpl::Orientation orient;
        qpl::Palette palette;
        std::array<std::uint8_t, 6> cells;
        std::array<Rgb, 6> want;
    };
    constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGrey1{128, 128, 128}, kGrey2{191, 191, 191};
    const Case cases[] = {
        {qpltest::kPortrait,
         qpl::Palette::gry,
         {0, 1, 2, 3, 9, 1},
         {kBlack, kGrey1, kGrey2, kWhite, kWhite, kGrey1}},
        {qpltest::kLandscape,
         qpl::Palette::gry,
         {0, 1, 2, 3, 9, 1},
         {kBlack, kGrey1, kGrey2, kWhite, kWhite, kGrey1}},
        {qpltest::kPortrait, qpl::Palette::rgb, {1, 5, 0, 7, 1, 5}, {kBlue, kRed, kBlack, kWhite, kBlue, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orient);
        open(c.orient);
        plot.defcol(6);
        plot.defgray(3, 0.5f, 0.0f);
        plot.color(5);
        qpl::CellPicture p;
        p.columns = 3;
        p.rows = 2;
        p.cells = qpl::stored_cells(3, {c.cells.begin(), c.cells.end()});
        p.palette = c.palette;
        p.x0 = 1.0f;  // the top left corner; rows run down the page
        p.y0 = 3.0f;
        p.cell_w = 1.0f;
        p.cell_h = -1.0f;
        p.clip_x1 = 0.5f;
        p.clip_y1 = 0.5f;
        p.clip_x2 = 3.5f;
        p.clip_y2 = 3.5f;
        EXPECT_TRUE(plot.shade_cells(p));
        plot.shaderect(5.0f, 1.0f, 6.0f, 2.0f);  // in the colour selected before
        close();
        for (int r = 0; r < 2; ++r) {
            for (int col = 0; col < 3; ++col) {
                const float x = 1.25f + static_cast<float>(col), y = 2.5f - static_cast<float>(r);
                EXPECT_EQ(at(x, y), c.want[static_cast<std::size_t>(r * 3 + col)])
                    << "cell " << col << ", " << r;
            }
            EXPECT_EQ(at(3.75f, 2.5f - static_cast<float>(r)), kWhite)
                << "beyond the clip, row " << r;
        }
        EXPECT_EQ(at(0.9f, 2.0f), kWhite);  // west of the picture
        EXPECT_EQ(at(2.0f, 3.1f), kWhite);  // north of it
        EXPECT_EQ(at(5.5f, 1.5f), kRed);
        cairo_surface_destroy(img_);
        img_ = nullptr;
    }
}

// The hard copy takes no pictures: the call draws nothing there.
TEST(PictureFile, TheHardCopyTakesNoPictureOfCells) {
    qpl::CellPicture p;
    p.columns = 2;
    p.rows = 1;
    p.cells = qpl::stored_cells(2, {1, 2});
    p.cell_w = 1.0f;
    p.cell_h = 1.0f;
    plot.plopen_capture(qpltest::kPortrait);
    const std::string empty = plot.plclose_capture();
    plot.plopen_capture(qpltest::kPortrait);
    EXPECT_EQ(plot.picture_rectangles_per_cell(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(plot.shade_cells(p));
    EXPECT_EQ(plot.plclose_capture(), empty);
}

// Cells as a PNG of indexed colours, read back by cairo's PNG reader: the
// fewest bits per pixel that hold the largest value (1, 2, 4 or 8), every
// cell in its colour, rows of any length (packed bits end within a byte).
TEST(IndexedPng, EveryCellReadsBackInItsColour) {
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t v = 0; v < colours.size(); ++v)
        colours[v] = static_cast<std::uint32_t>(v * 0x010203u) & 0xffffffu;
    for (const int values : {1, 2, 3, 4, 5, 16, 17, 200}) {
        for (const int width : {1, 7, 9, 33}) {
            const int height = 3;
            std::vector<std::uint8_t> cells(static_cast<std::size_t>(width * height));
            for (std::size_t k = 0; k < cells.size(); ++k)
                cells[k] = static_cast<std::uint8_t>((k * 7) % static_cast<std::size_t>(values));
            std::string png;
            ASSERT_EQ(qpl::write_indexed_png(*qpl::stored_cells(width, cells), width, height, colours,
                                             [&png](const unsigned char* d, std::size_t n) {
                                                 png.append(reinterpret_cast<const char*>(d), n);
                                                 return true;
                                             }),
                      "");
            const int largest = *std::max_element(cells.begin(), cells.end());
            const int depth = largest < 2 ? 1 : largest < 4 ? 2 : largest < 16 ? 4 : 8;
            EXPECT_EQ(static_cast<unsigned char>(png[24]), depth)
                << values << " values";  // IHDR bit depth
            EXPECT_EQ(static_cast<unsigned char>(png[25]), 3) << "indexed colour";
            struct Source {
                const std::string& png;
                std::size_t pos = 0;
            } src{png};
            cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
                [](void* closure, unsigned char* data, unsigned int length) {
                    auto& in = *static_cast<Source*>(closure);
                    if (in.pos + length > in.png.size()) return CAIRO_STATUS_READ_ERROR;
                    std::memcpy(data, in.png.data() + in.pos, length);
                    in.pos += length;
                    return CAIRO_STATUS_SUCCESS;
                },
                &src);
            ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
            ASSERT_EQ(cairo_image_surface_get_width(s), width);
            const unsigned char* d = cairo_image_surface_get_data(s);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    std::uint32_t v = 0;
                    std::memcpy(&v, d + y * cairo_image_surface_get_stride(s) + 4 * x, 4);
                    EXPECT_EQ(v & 0xffffffu,
                              colours[cells[static_cast<std::size_t>(y * width + x)]])
                        << values << " values, width " << width << ", cell " << x << "," << y;
                }
            }
            cairo_surface_destroy(s);
        }
    }
}

TEST(PictureFile, ANameThatCannotBeMadeIsOneLine) {
    qpltest::ScratchDir dir;
    EXPECT_EQ(qpltest::fatal_line(
                  [] { plot.plopen_file(qpl::make_pdf_device, "nowhere/map.pdf", qpltest::kPortrait, 10, 10); }),
              " Cannot create nowhere/map.pdf: No such file or directory");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The SVG page kept in memory (for the web page) is the page an .svg file
// gets from the same drawing, in either orientation, but for the number
// cairo gives each surface it makes (id="surfaceN"); it makes no file, and
// a file plot after it is written as before.
TEST(PictureFile, AnSvgPageInMemoryIsTheFilesPage) {
    qpltest::ScratchDir dir;
    const auto draw = [] {
        plot.defcol(6);
        plot.color(2);
        plot.linwid(20);
        plot.ploti(1.0f, 1.0f, 3);
        plot.ploti(5.0f, 6.5f, 2);
        plot.color(5);
        plot.shaderect(2.0f, 2.0f, 3.0f, 2.5f);
    };
    for (const qpl::Orientation orient : {qpltest::kPortrait, qpltest::kLandscape}) {
        plot.plopen_file(qpl::make_svg_device, "map.svg", orient, 10, 10);
        draw();
        plot.plclosnow();
        const std::string file = qpltest::read_file("map.svg");
        std::filesystem::remove("map.svg");

        plot.plopen_svg_memory("page", orient);
        draw();
        // The drawing handed over is the file's: its root's attributes and
        // what the root holds.
        const std::optional<qpl::SvgDrawing> drawing = plot.plclose_svg_memory();
        const std::optional<qpl::SvgDrawing> in_file = qpl::svg_drawing_of(file);
        ASSERT_TRUE(drawing && in_file) << orient;
        const std::regex surface("id=\"surface[0-9]+\"");
        EXPECT_EQ(std::regex_replace(drawing->content, surface, "id=\"surface\""),
                  std::regex_replace(in_file->content, surface, "id=\"surface\""))
            << orient;
        ASSERT_EQ(drawing->root.size(), in_file->root.size()) << orient;
        for (std::size_t i = 0; i < drawing->root.size(); ++i) {
            EXPECT_EQ(drawing->root[i].name, in_file->root[i].name) << orient;
            EXPECT_EQ(drawing->root[i].value, in_file->root[i].value) << orient;
        }
        ASSERT_NE(drawing->attribute("viewBox"), nullptr);
        EXPECT_EQ(drawing->attribute("viewBox")->value, orient == qpltest::kLandscape ? "0 0 720 576" : "0 0 576 720");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << orient;
    }
    plot.plopen_file(qpl::make_svg_device, "after.svg", qpltest::kPortrait, 10, 10);
    draw();
    plot.plclosnow();
    EXPECT_NE(qpltest::read_file("after.svg").find("</svg>"), std::string::npos);
}

}  // namespace
