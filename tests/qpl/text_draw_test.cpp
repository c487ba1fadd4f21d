// Drawing texts and markers, read back from a captured hard copy. At
// height 2.1 inch one font unit is 0.1 inch, 100 EPS units, so glyph points
// come out as whole numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "orientation_support.h"
#include "qpl_support.h"
#include "qpl/colour.h"
#include "qpl/font/font.h"
#include "qpl/devices/kit.h"
#include "qpl/plot.h"
#include "qpl/font/text.h"
#include "kit_scripted.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

struct PenLine {
    int x;
    int y;
    char pen;  // 'M' move, 'D' draw
    bool operator==(const PenLine&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PenLine& p) {
    return os << p.x << ' ' << p.y << ' ' << p.pen;
}

// The pen lines of an EPS text, in order.
std::vector<PenLine> pen_lines(const std::string& eps) {
    std::vector<PenLine> out;
    std::istringstream in(eps);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2 || (line.back() != 'M' && line.back() != 'D')) continue;
        std::istringstream fields(line);
        PenLine p{};
        std::string op;
        if (fields >> p.x >> p.y >> op && (op == "M" || op == "D")) {
            p.pen = op[0];
            out.push_back(p);
        }
    }
    return out;
}

std::vector<PenLine> drawn(const std::function<void()>& draw) {
    plot.plopen_capture(qpltest::kPortrait);
    draw();
    return pen_lines(plot.plclose_capture());
}

// Glyph g drawn with its origin at EPS point (x0, y0), `unit` EPS units per
// font unit, raised by `rise`.
std::vector<PenLine> expected_glyph(int g, int x0, int y0, int unit = 100, int rise = 0) {
    std::vector<PenLine> out;
    for (const qpl::StrokePoint p : qpl::glyph_points(g)) {
        out.push_back({x0 + unit * p.x, y0 + unit * p.y + rise, p.pen == 3 ? 'M' : 'D'});
    }
    return out;
}

std::vector<PenLine> join(std::initializer_list<std::vector<PenLine>> parts) {
    std::vector<PenLine> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

class TextDraw : public ::testing::Test {
protected:
    void SetUp() override {
        plot.ofset.offset = 0;
        // Known end position: after this the last text ended at (1, 1).
        drawn([] { qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "A\\BS\\"); });
    }
    void TearDown() override { plot.ofset.offset = 0; }
};

TEST_F(TextDraw, GlyphPointsAtEveryAngle) {
    EXPECT_EQ(drawn([] { qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "A"); }),
              (std::vector<PenLine>{{1900, 3100, 'M'},
                                    {1100, 1000, 'D'},
                                    {1900, 3100, 'M'},
                                    {2700, 1000, 'D'},
                                    {1400, 1700, 'M'},
                                    {2400, 1700, 'D'}}));
    // A quarter turn: x along the page's y, y along the page's -x.
    EXPECT_EQ(drawn([] { qpl::letter(plot, 4.0f, 1.0f, 2.1f, 90.0f, "-"); }),
              (std::vector<PenLine>{{3100, 1400, 'M'}, {3100, 3200, 'D'}}));
    // A negative height turns the text through 180 degrees.
    EXPECT_EQ(drawn([] { qpl::letter(plot, 4.0f, 4.0f, -2.1f, 0.0f, "-"); }),
              (std::vector<PenLine>{{3600, 3100, 'M'}, {1800, 3100, 'D'}}));
}

TEST_F(TextDraw, BlanksAdvanceAndMoveThePen) {
    EXPECT_EQ(
        drawn([] { qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "A B"); }),
        join({expected_glyph(1, 1000, 1000), {{4800, 1000, 'M'}}, expected_glyph(2, 4800, 1000)}));
}

TEST_F(TextDraw, EndPositionCarriesOver) {
    EXPECT_EQ(drawn([] {
                  qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "A");
                  qpl::letter(plot, 999.0f, 999.0f, 2.1f, 0.0f, "-");  // both continue
                  qpl::letter(plot, 999.0f, 5.0f, 2.1f, 0.0f, "-");    // x continues
                  qpl::letter(plot, 1.0f, 1000.0f, 2.1f, 0.0f, "-");   // y continues
              }),
              join({expected_glyph(1, 1000, 1000), expected_glyph(64, 2800, 1000),
                    expected_glyph(64, 5400, 5000), expected_glyph(64, 1000, 5000)}));
}

TEST_F(TextDraw, NothingDrawnLeavesTheEndPosition) {
    EXPECT_TRUE(drawn([] {
                    qpl::letter(plot, 3.0f, 3.0f, 2.1f, 0.0f, "     ");
                    qpl::letter(plot, 3.0f, 3.0f, 2.1f, 0.0f, "");
                    qpl::letter(plot, 3.0f, 3.0f, 0.0f, 0.0f, "\\IT\\A");
                }).empty());
    EXPECT_EQ(plot.ofset.offset, 0);  // zero height: not even converted
    EXPECT_EQ(drawn([] { qpl::letter(plot, 999.0f, 999.0f, 2.1f, 0.0f, "-"); }),
              expected_glyph(64, 1000, 1000));
}

// Kept apart, a text's strokes go to the sink in page inches, with the
// colour and width they would have had, and nothing of it to the device;
// the lines around it still reach the device, and once the sink is
// cleared texts are drawn again.
TEST_F(TextDraw, TextsKeptApartLeaveTheDevice) {
    std::vector<qpl::KeptText> kept;
    const auto lines = drawn([&] {
        plot.defcol(6);
        plot.color(2);
        plot.linwid(15);
        plot.keep_texts_apart(&kept);
        plot.ploti(0.5f, 0.5f, 3);
        plot.ploti(0.5f, 0.7f, 2);
        qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "A");
        plot.defgray(0, 0.0f, 1.0f);
        plot.gray(1);
        plot.linwid(0);
        qpl::letter(plot, 4.0f, 1.0f, 2.1f, 90.0f, "-");
        qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "");  // nothing to draw: no strokes kept
        plot.keep_texts_apart(nullptr);
        qpl::letter(plot, 999.0f, 999.0f, 2.1f, 0.0f, "-");
    });
    // The line before the texts, and the last text, continuing where the
    // kept "-" ended: the end position moves as when drawn.
    EXPECT_EQ(lines, join({{{500, 500, 'M'}, {500, 700, 'D'}}, expected_glyph(64, 4000, 3600)}));
    ASSERT_EQ(kept.size(), 3u);
    const qpl::PaperColour table2 = qpl::table_colour(6, 2);
    EXPECT_EQ(kept[0].colour.name, 2);
    EXPECT_FLOAT_EQ(kept[0].colour.r, table2.r);
    EXPECT_FLOAT_EQ(kept[0].colour.g, table2.g);
    EXPECT_FLOAT_EQ(kept[0].colour.b, table2.b);
    EXPECT_EQ(kept[0].width, 15);
    std::vector<PenLine> first;
    for (const qpl::TextStep& t : kept[0].steps)
        first.push_back({static_cast<int>(std::lround(t.x * 1000.0f)), static_cast<int>(std::lround(t.y * 1000.0f)),
                         t.draw ? 'D' : 'M'});
    EXPECT_EQ(first, expected_glyph(1, 1000, 1000));
    EXPECT_EQ(kept[1].width, 0);
    EXPECT_EQ(kept[1].colour.name, 0) << "grey level 1 of no grey ramp is black";
    ASSERT_EQ(kept[1].steps.size(), 2u);
    EXPECT_FLOAT_EQ(kept[1].steps[1].y, 3.2f);
    EXPECT_TRUE(kept[2].steps.empty());
}

TEST_F(TextDraw, SuperscriptRaisedAndSmaller) {
    // "1", a small o at 0.9 size raised by half the height, then "1" back
    // on the main baseline at full size.
    EXPECT_EQ(drawn([] { qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "1\\sup{o}1"); }),
              join({expected_glyph(54, 1000, 1000), expected_glyph(41, 3000, 1000, 90, 1050),
                    expected_glyph(54, 4710, 1000)}));
    // A subscript inside a superscript: offsets add up, sizes multiply.
    EXPECT_EQ(drawn([] { qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "\\sup{\\sub{-}}-"); }),
              join({{{1000 + 81 * 4, 1000 + 81 * 9 + 1050 - 945, 'M'},
                     {1000 + 81 * 22, 1000 + 81 * 9 + 1050 - 945, 'D'}},
                    expected_glyph(64, 1000 + 81 * 26, 1000)}));
}

TEST_F(TextDraw, UnbalancedBracketsAndDeepNesting) {
    // A close with nothing open changes nothing.
    EXPECT_EQ(drawn([] { qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "}}-"); }),
              expected_glyph(64, 1000, 1000));
    // 25 opens: only 20 take effect, and 25 closes bring back full size on
    // the main baseline.
    std::string text;
    for (int k = 0; k < 25; ++k) text += "\\sup{";
    text += std::string(25, '}') + "-";
    EXPECT_EQ(drawn([&] { qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, text); }),
              expected_glyph(64, 1000, 1000));
}

TEST_F(TextDraw, BackspaceHeightAndFontEscapes) {
    // The apostrophe goes back over the e.
    EXPECT_EQ(drawn([] { qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "e\\BS\\'"); }),
              join({expected_glyph(31, 1000, 1000), expected_glyph(432, 1000, 1000)}));
    // Height 4.2 inch: two tenths of an inch per font unit.
    EXPECT_EQ(drawn([] { qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "\\0420\\-"); }),
              expected_glyph(64, 1000, 1000, 200));
    // Italics stay for the next text.
    EXPECT_EQ(drawn([] {
                  qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "\\IT\\x");
                  qpl::letter(plot, 1.0f, 4.0f, 2.1f, 0.0f, "x");
              }),
              join({expected_glyph(290, 1000, 1000), expected_glyph(290, 1000, 4000)}));
}

TEST_F(TextDraw, Markers) {
    // Marker 3 in a text of height 2.1: a diamond of half-width
    // 10 * (0.9 * 20 * 0.1) / 21 inch, centred 1 inch along and up.
    const std::vector<PenLine> diamond = {{2000, 2857, 'M'},
                                          {2857, 2000, 'D'},
                                          {2000, 1143, 'D'},
                                          {1143, 2000, 'D'},
                                          {2000, 2857, 'D'}};
    EXPECT_EQ(drawn([] {
                  qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, "\\2003\\");
                  qpl::letter(plot, 999.0f, 999.0f, 2.1f, 0.0f, "-");
              }),
              join({diamond, expected_glyph(64, 3000, 1000)}));
    // glyph() draws upright around the centre given, one unit = size/21.
    EXPECT_EQ(drawn([] { qpl::glyph(plot, 2.0f, 2.0f, 2.1f, 4); }),
              (std::vector<PenLine>{
                  {2000, 1000, 'M'}, {2000, 3000, 'D'}, {1000, 2000, 'M'}, {3000, 2000, 'D'}}));
    EXPECT_TRUE(drawn([] { qpl::glyph(plot, 2.0f, 2.0f, 2.1f, 22); }).empty());
}

// The screen gets the same pen moves, in frame coordinates (a portrait
// page lies turned on the window: frame x = page y, frame y = 8 - page x).
TEST_F(TextDraw, SamePenMovesOnTheScreen) {
    const char* text = "A\\sup{2}\\2003\\ \\IT\\x";
    const auto paper = drawn([&] { qpl::letter(plot, 1.0f, 1.0f, 2.1f, 0.0f, text); });
    qpltest::ScriptedKit kit;
    qpl::Plot screen(&kit);
    ASSERT_TRUE(screen.plopen(qpl::DeviceKind::screen, qpltest::kPortrait));
    kit.calls.clear();
    qpl::letter(screen, 1.0f, 1.0f, 2.1f, 0.0f, text);
    const std::vector<std::string> calls = kit.calls;
    screen.plclosnow();
    ASSERT_EQ(calls.size(), paper.size());
    for (std::size_t k = 0; k < calls.size(); ++k) {
        std::istringstream fields(calls[k]);
        std::string name;
        float xs = 0.0f;
        float ys = 0.0f;
        ASSERT_TRUE(fields >> name >> xs >> ys) << calls[k];
        EXPECT_EQ(name, paper[k].pen == 'M' ? "move_to" : "line_to") << k;
        EXPECT_NEAR(xs * 1000.0f, static_cast<float>(paper[k].y), 0.6f) << calls[k];
        EXPECT_NEAR((8.0f - ys) * 1000.0f, static_cast<float>(paper[k].x), 0.6f) << calls[k];
    }
}

// Any bytes of any length draw without reading or writing out of bounds.
TEST_F(TextDraw, RandomTexts) {
    std::mt19937 rng(20);
    const std::string alphabet = "\\\\\\{}}}  supbSUBITCO0123-+ AaOoEePpTt\x01\xff";
    std::size_t max_points = 0;
    for (int g = 1; g <= 432; ++g) {
        std::size_t n = 0;
        for ([[maybe_unused]] const qpl::StrokePoint p : qpl::glyph_points(g)) ++n;
        max_points = std::max(max_points, n);
    }
    for (int m = 0; m <= 21; ++m) {
        std::size_t n = 0;
        for ([[maybe_unused]] const qpl::StrokePoint p : qpl::marker_points(m)) ++n;
        max_points = std::max(max_points, n);
    }
    for (int round = 0; round < 400; ++round) {
        std::string text(rng() % 3000, ' ');
        for (char& c : text) {
            c = (rng() % 3 == 0) ? static_cast<char>(rng() % 256)
                                 : alphabet[rng() % alphabet.size()];
        }
        const float height = static_cast<float>(static_cast<int>(rng() % 200) - 100) * 0.01f;
        const float angle = static_cast<float>(rng() % 360);
        const auto lines = drawn([&] { qpl::letter(plot, 4.0f, 5.0f, height, angle, text); });
        // At most one pen line per point of each code, and one per blank.
        ASSERT_LE(lines.size(), qpl::kMaxCodes * max_points) << text;
    }
}

// Draws every glyph and marker, numbered, onto three pages and sample
// texts onto a fourth (glyph_sheet_1..4.EPS in the test's working directory) to look at; a
// short tick on each side marks the baseline and the advance.
TEST(GlyphSheet, EveryGlyphAndMarker) {
    plot.ofset.offset = 0;
    constexpr std::size_t kCols = 10;
    constexpr std::size_t kRows = 16;
    constexpr float kCellW = 0.75f;
    constexpr float kCellH = 0.58f;
    constexpr float kHeight = 0.3f;
    struct Item {
        bool marker;
        int n;
    };
    std::vector<Item> items;
    for (int g = 1; g <= 432; ++g) items.push_back({false, g});
    for (int m = 0; m <= 21; ++m) items.push_back({true, m});
    constexpr std::size_t kPerPage = kCols * kRows;
    for (std::size_t first = 0; first < items.size(); first += kPerPage) {
        plot.plopen_capture(qpltest::kPortrait);
        for (std::size_t k = 0; k < kPerPage && first + k < items.size(); ++k) {
            const Item item = items[first + k];
            const float x = 0.45f + kCellW * static_cast<float>(k % kCols);
            const float y = 9.8f - kCellH * static_cast<float>(k / kCols + 1);
            const std::string label = (item.marker ? "M" : "") + std::to_string(item.n);
            qpl::letter(plot, x, y - 0.14f, 0.08f, 0.0f, label);
            if (item.marker) {
                qpl::glyph(plot, x + 0.3f, y + 0.15f, kHeight, item.n);
                continue;
            }
            const float origin = x + 0.1f;
            const float advance = origin + qpl::glyph_width(item.n) * kHeight / 21.0f;
            plot.ploti(origin - 0.06f, y, 3);
            plot.ploti(origin - 0.01f, y, 2);
            plot.ploti(advance + 0.01f, y, 3);
            plot.ploti(advance + 0.06f, y, 2);
            char code[16];
            std::snprintf(code, sizeof code, "\\%04d\\", 1000 + item.n);
            qpl::letter(plot, origin, y, kHeight, 0.0f, code);
        }
        const std::string eps = plot.plclose_capture();
        EXPECT_GT(pen_lines(eps).size(), 1000u);
        const std::string name = "glyph_sheet_" + std::to_string(first / kPerPage + 1) + ".EPS";
        std::ofstream(name, std::ios::binary) << eps;
    }
    // A page of texts with escapes, at several heights and angles.
    plot.plopen_capture(qpltest::kPortrait);
    const char* samples[] = {
        " 32\\sup{o}N  117\\sup{o}30'W  25 cm/s",
        "H\\sub{2}O  e\\sup{i\\pi\\}  x\\sup{2\\sup{n}}  e\\BS\\'",
        "\\CO\\Complex \\alpha\\\\beta\\ \\IT\\Italic \\OMEGA\\ \\DU\\Duplex \\SIM\\Simplex",
        "Markers \\2000\\\\2003\\\\2017\\ \\0050\\Big\\0021\\small",
        "<>@^[]#:;!?%&~{|\\1406\\\"' \\IT\\!:;?^ \\SIM\\",
    };
    float y = 9.0f;
    for (const char* text : samples) {
        qpl::letter(plot, 0.5f, y, 0.21f, 0.0f, text);
        y -= 0.6f;
    }
    for (int angle = 0; angle < 360; angle += 45) {
        qpl::letter(plot, 4.0f, 3.0f, 0.21f, static_cast<float>(angle), "  Turned \\sup{o}");
    }
    qpl::letter(plot, 4.0f, 0.8f, -0.21f, 0.0f, "Negative height");
    std::ofstream("glyph_sheet_4.EPS", std::ios::binary) << plot.plclose_capture();
    plot.ofset.offset = 0;
}

}  // namespace
