// The hard-copy writer, read back through the in-memory capture: every
// line exact, and every text rendered by Ghostscript.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "orientation_support.h"
#include "qpl/colour.h"
#include "qpl/devices/eps.h"
#include "qpl/fill.h"
#include "qpl/plot.h"
#include "qpl_support.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

using qpltest::expect_gs_renders;
using qpltest::fatal_line;
using qpltest::lines;

// The 14 lines that open a hard copy, whatever is drawn. The scale of 0.072 turns PostScript's 72
// points to the inch into thousandths of an inch, so a coordinate of 1000 is one inch. RGB00 and
// RGB99 are defined here, which is why black and white can be selected without a defcol. body()
// cuts off exactly this many lines, so a line added here changes the 14 there too.
const std::vector<std::string> kPrologue = {
    "%!PS-Adobe-3.0 EPSF-3.0",
    "%%BoundingBox: 20 20 596 740",
    "/M %move with penup",
    "    {stroke newpath moveto} def",
    "/D %draw with pendown",
    "    {2 copy lineto stroke newpath moveto} def",
    "/NEW %newpage - initialize parameters",
    "    {0.072 0.072 scale  %units 0.001 inch",
    "     10 setlinewidth     %0.01 inches",
    "     2 setlinejoin      %bevel line joins",
    "     newpath moveto} def",
    "0 0 NEW",
    "/RGB00 { 0.00 0.00 0.00 setrgbcolor} def",
    "/RGB99 { 1.00 1.00 1.00 setrgbcolor} def",
};
// The two closing lines; body() cuts them off by that count.
const std::vector<std::string> kTrailer = {"0 0 moveto stroke showpage", "%%EOF"};

// The lines a plot writes between the standard colours and the trailer;
// checks that the frame around them is intact and that Ghostscript takes it.
template <class Draw>
std::vector<std::string> body(qpl::Orientation orient, Draw draw) {
    // All cases draw into the one shared plot. Opening a capture starts a new text, but colour and
    // grey tables set by an earlier hard copy stay in the plot.
    plot.plopen_capture(orient);
    draw();
    const std::string text = plot.plclose_capture();
    expect_gs_renders(text);
    std::vector<std::string> all = lines(text);
    EXPECT_GE(all.size(), kPrologue.size() + kTrailer.size());
    // With fewer lines than the frame, the iterators below would run past the ends of the vector;
    // the expectation above has already failed by then.
    if (all.size() < kPrologue.size() + kTrailer.size()) return {};
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 14), kPrologue);
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()), kTrailer);
    return std::vector<std::string>(all.begin() + 14, all.end() - 2);
}

// The orientation leaves no trace in the frame: it shows only in the coordinates of what is drawn.
TEST(EpsWriter, EmptyHardCopyIsSixteenLinesInBothOrientations) {
    for (qpl::Orientation orient : {qpltest::kLandscape, qpltest::kPortrait}) {
        plot.plopen_capture(orient);
        const std::string text = plot.plclose_capture();
        std::string expected;
        for (const auto& l : kPrologue) expected += l + "\n";
        for (const auto& l : kTrailer) expected += l + "\n";
        EXPECT_EQ(text, expected) << orient;
        expect_gs_renders(text);
    }
}

// Pen code 3 moves and 2 draws, one line a call, in thousandths of an inch. In portrait (1, 2) is
// 1000 2000; in landscape it is 8000 - 2000 = 6000 and 1000.
TEST(EpsWriter, PenLines) {
    struct Case {
        qpl::Orientation orient;
        float x, y;
        int ipen;
        const char* line;
    } cases[] = {
        {qpltest::kPortrait, 1.0f, 2.0f, 3, "1000 2000 M"},
        {qpltest::kLandscape, 1.0f, 2.0f, 3, "6000 1000 M"},
        {qpltest::kPortrait, -0.25f, 0.0f, 3, "-250 0 M"},
        {qpltest::kPortrait, 0.0f, 0.0f, 2, "0 0 D"},
        {qpltest::kPortrait, 1.234f, 5.678f, 3, "1234 5678 M"},
        {qpltest::kPortrait, -0.25f, 0.04f, 2, "-250 40 D"},
        // 9, 99, 999, 9999 get one blank more than other numbers as long.
        {qpltest::kPortrait, 0.999f, 0.099f, 3, " 999  99 M"},
        {qpltest::kPortrait, 0.009f, 0.009f, 3, " 9  9 M"},
        {qpltest::kPortrait, 9.999f, 9.999f, 2, " 9999  9999 D"},
        {qpltest::kPortrait, 0.008f, 0.098f, 3, "8 98 M"},
        {qpltest::kPortrait, -0.009f, -0.009f, 3, " -9  -9 M"},
        {qpltest::kPortrait, -0.999f, -9.999f, 2, " -999  -9999 D"},
        {qpltest::kPortrait, 12.0f, 0.5f, 2, "12000 500 D"},
        // Landscape: X = 8000 - 1000 y, Y = 1000 x.
        {qpltest::kLandscape, 0.0f, 0.0f, 3, "8000 0 M"},
        {qpltest::kLandscape, 10.0f, 8.0f, 2, "0 10000 D"},
        {qpltest::kLandscape, 0.0f, 8.001f, 2, "-1 0 D"},
        // Halves go away from zero.
        {qpltest::kLandscape, 0.0005f, 8.0f, 3, "0 1 M"},
        {qpltest::kLandscape, -0.0005f, 8.0f, 3, "0 -1 M"},
    };
    for (const Case& c : cases) {
        const auto b = body(c.orient, [&] { plot.ploti(c.x, c.y, c.ipen); });
        EXPECT_EQ(b, std::vector<std::string>{c.line}) << c.x << "," << c.y << " " << c.orient;
    }
}

// The widths fit one rule: the lead, plus the whole part of log10(|v| + 1), plus one for a minus
// sign. For 8 as X that is 1 + 0 = 1, for 9 it is 1 + 1 = 2, one more than its digits, and for -9
// it is 3. This is where the extra blank before 9, 99 and 999 comes from.
TEST(EpsWriter, FieldWidthRule) {
    struct Case {
        int v;
        int x_width, y_width;
    } cases[] = {
        {0, 1, 2},          {1, 1, 2},          {8, 1, 2},         {9, 2, 3},          {10, 2, 3},
        {98, 2, 3},         {99, 3, 4},         {999, 4, 5},       {9999, 5, 6},       {99999, 6, 7},
        {999998, 6, 7},     {999999, 7, 8},     {1000000, 7, 8},   {9999000, 7, 8},    {-1, 2, 3},
        {-9, 3, 4},         {-99, 4, 5},        {-9999, 6, 7},     {-9999000, 8, 9},
    };
    for (const Case& c : cases) {
        // The second argument is the lead: 1 for X, and 2 for Y, whose field also holds the blank
        // that parts it from X.
        EXPECT_EQ(qpl::eps::field_width(c.v, 1), c.x_width) << c.v;
        EXPECT_EQ(qpl::eps::field_width(c.v, 2), c.y_width) << c.v;
    }
    // Just below ten million the logarithm, kept as a float, rounds up to 7:
    // the widths there are one more than the digit count.
    EXPECT_EQ(qpl::eps::field_width(9999998, 1), 8);
    EXPECT_EQ(qpl::eps::field_width(9999998, 2), 9);
}

// Every paper value from 0 to 10000, as X and as Y, through the pen and
// through a polygon, and again when it comes a second time: right-aligned
// in the field that the width rule gives it.
TEST(EpsWriter, EveryPaperValueInTheFieldOfItsWidth) {
    // The text expected for one value. Its width comes from field_width itself, so this test holds
    // the writer to the rule, while the rule's own numbers are checked above. The max keeps a
    // width smaller than the digits from turning into a huge unsigned count of blanks.
    const auto field = [](int v, int lead) {
        const std::string digits = std::to_string(v);
        const int width = qpl::eps::field_width(v, lead);
        return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))), ' ') +
               digits;
    };
    plot.plopen_capture(qpltest::kPortrait);
    for (int round = 0; round < 2; ++round) {
        for (int v = 0; v <= 10000; ++v) {
            const float x[1] = {static_cast<float>(v) / 1000.0f};
            // Y falls from 10 to 0 while X rises from 0 to 10, so one loop takes both coordinates
            // through the whole range.
            const float y[1] = {10.0f - x[0]};
            plot.ploti(x[0], y[0], 3);
            // A polygon of one vertex writes a single moveto line. Its X is held at the paper's
            // 8000, so X values above that come from the pen lines.
            plot.shade(x, y);
        }
    }
    std::vector<int> seen_x(10001), seen_y(10001);
    int checked = 0;
    for (const std::string& line : lines(plot.plclose_capture())) {
        const bool pen = line.ends_with(" M");
        // Passes over the frame and the polygons' other lines. The prologue's own moveto lines end
        // in "} def" and the trailer's in showpage, so neither is taken for a point.
        if (!pen && !line.ends_with(" moveto")) continue;
        int px = -1, py = -1;
        // sscanf skips blanks, so it gives the values whatever their padding; the padding is
        // compared below, on the whole line.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &px, &py), 2) << line;
        // Guards the counting below: both vectors hold exactly the values 0 to 10000. It must stop
        // the test, not just report.
        ASSERT_TRUE(px >= 0 && px <= 10000 && py >= 0 && py <= 10000) << line;
        EXPECT_EQ(line, field(px, 1) + field(py, 2) + (pen ? " M" : " moveto"));
        ++seen_x[static_cast<std::size_t>(px)];
        ++seen_y[static_cast<std::size_t>(py)];
        ++checked;
    }
    // Two rounds of 10001 values, each written once by the pen and once by a polygon.
    EXPECT_EQ(checked, 4 * 10001);
    // No value may be left uncounted. Without this, a value written as its neighbour would go
    // unnoticed, since its line is well formed.
    EXPECT_EQ(std::count(seen_x.begin(), seen_x.end(), 0), 0);
    EXPECT_EQ(std::count(seen_y.begin(), seen_y.end(), 0), 0);
}

// A line is cut where it meets the box, so its slope is kept: from (0, 0) towards (40000, 10000)
// it reaches x = 9999 at y = 9999 / 4 = 2499.75, written as 2499750. A point outside is still
// remembered, though a move to it writes nothing: the next draw that comes in starts with a move
// to the edge it crosses. A value that overflows a float is different: it has no direction to cut
// along, so no line leads to it or from it.
TEST(EpsWriter, PointsBeyondTenThousandInchesAreCutAtTheBox) {
    // Portrait: X = 1000 x, Y = 1000 y. The box is 9999 inches each way.
    struct Case {
        const char* what;
        // The pen code travels as a float next to its point and is cast back for the call.
        std::vector<std::array<float, 3>> calls;  // x, y, ipen
        std::vector<std::string> lines;
    } cases[] = {
        {"move far off writes nothing", {{20000.0f, 1.0f, 3}}, {}},
        {"draw out of the box ends on its edge", {{0.0f, 0.0f, 3}, {20000.0f, 0.0f, 2}}, {"0 0 M", "9999000 0 D"}},
        {"keeps the direction", {{0.0f, 0.0f, 3}, {40000.0f, 10000.0f, 2}}, {"0 0 M", "9999000 2499750 D"}},
        {"diagonal", {{0.0f, 0.0f, 3}, {-20000.0f, -20000.0f, 2}}, {"0 0 M", "-9999000 -9999000 D"}},
        {"draw back in starts on the edge",
         {{-30000.0f, 5.0f, 3}, {1.0f, 5.0f, 2}, {2.0f, 5.0f, 2}},
         {"-9999000 5000 M", "1000 5000 D", "2000 5000 D"}},
        {"a pass wholly outside draws nothing", {{0.0f, 20000.0f, 3}, {5.0f, 20000.0f, 2}}, {}},
        {"crossing the box is drawn from edge to edge",
         {{-20000.0f, 1.0f, 3}, {20000.0f, 1.0f, 2}},
         {"-9999000 1000 M", "9999000 1000 D"}},
        {"just inside is written as computed", {{-9999.0f, -9999.0f, 2}}, {"-9999000 -9999000 D"}},
        {"overflowing float", {{1.0f, 1.0f, 3}, {3.0e38f, 1.0f, 2}, {2.0f, 2.0f, 2}},
         {"1000 1000 M", "2000 2000 M"}},
    };
    for (const Case& c : cases) {
        const auto b = body(qpltest::kPortrait, [&] {
            for (const auto& p : c.calls) plot.ploti(p[0], p[1], static_cast<int>(p[2]));
        });
        EXPECT_EQ(b, c.lines) << c.what;
    }
}

// A point that is not a finite number cannot be cut at the box, so it is dropped and the pen loses
// its place. The draw to (3, 3) after the NaN is therefore written as a move, and so is the one to
// (5, 5) after the infinity; without that, a line would bridge the gap. The draw to (6, 6) has a
// known start again and is written as a draw.
TEST(EpsWriter, NonNumbersDrawNothingAndTheNextDrawMovesFirst) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto b = body(qpltest::kPortrait, [&] {
        plot.ploti(1.0f, 1.0f, 3);
        plot.ploti(nan, 2.0f, 2);
        plot.ploti(3.0f, 3.0f, 2);
        plot.ploti(4.0f, inf, 2);
        plot.ploti(5.0f, 5.0f, 2);
        plot.ploti(6.0f, 6.0f, 2);
    });
    EXPECT_EQ(b, (std::vector<std::string>{"1000 1000 M", "3000 3000 M", "5000 5000 M", "6000 6000 D"}));
}

// Codes other than 2 and 3 are passed over without an error, and without a line in the file.
TEST(EpsWriter, OtherPenCodesWriteNothing) {
    const auto b = body(qpltest::kPortrait, [] {
        for (int ipen : {0, 1, 4, -2, 99}) plot.ploti(1.0f, 1.0f, ipen);
    });
    EXPECT_TRUE(b.empty());
}

// The width is written as given, zero and negative too, right-aligned in ten columns; the ten
// digits of 1234567890 just fill them.
TEST(EpsWriter, LineWidth) {
    const auto b = body(qpltest::kPortrait, [] {
        for (int w : {15, 20, 0, -5, 1234567890}) plot.linwid(w);
    });
    EXPECT_EQ(b, (std::vector<std::string>{"        15 setlinewidth", "        20 setlinewidth",
                                            "         0 setlinewidth", "        -5 setlinewidth",
                                            "1234567890 setlinewidth"}));
}

// The count asked for picks one of a few tables, and is not always the count obtained: 2 and -4
// both give three colours, 6 gives six, 12 gives twelve and 13 gives 24.
TEST(EpsWriter, ColourTables) {
    struct Case {
        int n;
        std::vector<std::string> lines;
    } cases[] = {
        {2,
         {"/RGB01 { 0.00 0.00 1.00 setrgbcolor} def", "/RGB02 { 0.00 1.00 0.00 setrgbcolor} def",
          "/RGB03 { 1.00 0.00 0.00 setrgbcolor} def"}},
        {-4,
         {"/RGB01 { 0.00 0.00 1.00 setrgbcolor} def", "/RGB02 { 0.00 1.00 0.00 setrgbcolor} def",
          "/RGB03 { 1.00 0.00 0.00 setrgbcolor} def"}},
        {6,
         {"/RGB01 { 0.00 0.00 1.00 setrgbcolor} def", "/RGB02 { 0.00 1.00 1.00 setrgbcolor} def",
          "/RGB03 { 0.00 1.00 0.00 setrgbcolor} def", "/RGB04 { 1.00 0.80 0.00 setrgbcolor} def",
          "/RGB05 { 1.00 0.00 0.00 setrgbcolor} def", "/RGB06 { 1.00 0.00 1.00 setrgbcolor} def"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(body(qpltest::kPortrait, [&] { plot.defcol(c.n); }), c.lines) << c.n;
        // ncol holds the size of the table obtained, not the count asked for: 3 after defcol(2).
        EXPECT_EQ(plot.qplcolor.ncol, static_cast<int>(c.lines.size()));
    }
    const auto wheel = body(qpltest::kPortrait, [] { plot.defcol(12); });
    // Stops here if the count is off, since the lines are picked by index: wheel[k] defines colour
    // k + 1.
    ASSERT_EQ(wheel.size(), 12u);
    EXPECT_EQ(wheel[1], "/RGB02 { 0.00 0.50 1.00 setrgbcolor} def");
    EXPECT_EQ(wheel[3], "/RGB04 { 0.00 1.00 0.60 setrgbcolor} def");
    EXPECT_EQ(wheel[11], "/RGB12 { 0.50 0.00 1.00 setrgbcolor} def");
    const auto dark = body(qpltest::kPortrait, [] { plot.defcol(13); });
    ASSERT_EQ(dark.size(), 24u);
    EXPECT_EQ(plot.qplcolor.ncol, 24);
    // Entries 13 to 24 take up the twelve colours again at half strength: RGB12 is 0.50 0.00 1.00,
    // and RGB24 is 0.25 0.00 0.50.
    EXPECT_EQ(dark[12], "/RGB13 { 0.00 0.00 0.50 setrgbcolor} def");
    EXPECT_EQ(dark[23], "/RGB24 { 0.25 0.00 0.50 setrgbcolor} def");
}

// The colours a file outside the page takes from the table, without a
// plot open: what each selection shows on the page after defcol(n).
TEST(EpsWriter, TableColourIsWhatTheTableShowsOnPaper) {
    for (int n : {-4, 2, 3, 4, 6, 7, 12, 13, 24, 30}) {
        // The lines are not looked at: the call is made for the table that defcol leaves in the
        // plot, which is still there after the capture is closed.
        body(qpltest::kPortrait, [&] { plot.defcol(n); });
        // Runs past both ends of the largest table, 24 colours, so that selections outside it are
        // compared as well.
        for (int i = -1; i <= 26; ++i) {
            const qpl::PaperColour want = qpl::paper_colour(plot.qplcolor, qpl::Palette::rgb, i);
            const qpl::PaperColour got = qpl::table_colour(n, i);
            EXPECT_EQ(got.name, want.name) << n << " " << i;
            EXPECT_EQ(got.r, want.r) << n << " " << i;
            EXPECT_EQ(got.g, want.g) << n << " " << i;
            EXPECT_EQ(got.b, want.b) << n << " " << i;
        }
    }
}

// Colour 0 is black, and a number outside the table, below or above, is white: with six colours,
// 7, -1, 99 and 100 all select RGB99.
TEST(EpsWriter, ColourSelection) {
    const auto b = body(qpltest::kPortrait, [] {
        plot.defcol(6);
        for (int ic : {0, 1, 6, 7, -1, 99, 100}) plot.color(ic);
    });
    // Six definitions from defcol, then one line for each of the seven selections.
    ASSERT_EQ(b.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(b.begin() + 6, b.end()),
              (std::vector<std::string>{"RGB00", "RGB01", "RGB06", "RGB99", "RGB99", "RGB99", "RGB99"}));
}

// The plot keeps its tables from one hard copy to the next, but a definition written in one file
// does not exist in another. A selection therefore writes its definition if this file lacks it.
TEST(EpsWriter, SelectingATableNotWrittenInThisFileDefinesItFirst) {
    body(qpltest::kPortrait, [] {
        plot.defcol(6);
        plot.defgray(3, 0.5f, 0.0f);
    });
    // The next hard copy gets no defcol or defgray: selections still name
    // only what the file defines.
    const auto b = body(qpltest::kPortrait, [] {
        // The first selection brings its definition along; the second finds it in the file and
        // writes the name alone. Grey 0 needs one as well, because the prologue defines RGB00 but
        // not GRY00.
        plot.color(3);
        plot.color(3);
        plot.gray(2);
        plot.gray(0);
    });
    EXPECT_EQ(b, (std::vector<std::string>{"/RGB03 { 0.00 1.00 0.00 setrgbcolor} def", "RGB03", "RGB03",
                                            "/GRY02 { 0.75 0.75 0.75 setrgbcolor} def", "GRY02",
                                            "/GRY00 { 0.00 0.00 0.00 setrgbcolor} def", "GRY00"}));
}

// The two values given are darkness, and what is written is 1 minus it. Levels are spread evenly
// from the first to the last: three levels from 0.5 to 0 have darkness 0.5, 0.25 and 0, hence
// 0.50, 0.75 and 1.00. A single level takes the first value alone: 1 - 0.2 = 0.80.
TEST(EpsWriter, GreyRamps) {
    struct Case {
        int n;
        float g1, g2;
        std::vector<std::string> levels;  // between /GRY00 and /GRY99
    } cases[] = {
        {3, 0.5f, 0.0f,
         {"/GRY01 { 0.50 0.50 0.50 setrgbcolor} def", "/GRY02 { 0.75 0.75 0.75 setrgbcolor} def",
          "/GRY03 { 1.00 1.00 1.00 setrgbcolor} def"}},
        {1, 0.2f, 0.9f, {"/GRY01 { 0.80 0.80 0.80 setrgbcolor} def"}},
        // 0.875 and 0.625 lie exactly halfway: they go up.
        {5, 0.0f, 0.5f,
         {"/GRY01 { 1.00 1.00 1.00 setrgbcolor} def", "/GRY02 { 0.88 0.88 0.88 setrgbcolor} def",
          "/GRY03 { 0.75 0.75 0.75 setrgbcolor} def", "/GRY04 { 0.63 0.63 0.63 setrgbcolor} def",
          "/GRY05 { 0.50 0.50 0.50 setrgbcolor} def"}},
        // Intensities outside 0..1 are shown as the nearest end.
        {2, 1.5f, -0.5f, {"/GRY01 { 0.00 0.00 0.00 setrgbcolor} def", "/GRY02 { 1.00 1.00 1.00 setrgbcolor} def"}},
        {0, 0.5f, 0.0f, {}},
        {-3, 0.5f, 0.0f, {}},
    };
    for (const Case& c : cases) {
        // GRY00 and GRY99 are written even when the count is zero or negative and there is no
        // level between them.
        std::vector<std::string> expected{"/GRY00 { 0.00 0.00 0.00 setrgbcolor} def"};
        expected.insert(expected.end(), c.levels.begin(), c.levels.end());
        expected.push_back("/GRY99 { 1.00 1.00 1.00 setrgbcolor} def");
        EXPECT_EQ(body(qpltest::kPortrait, [&] { plot.defgray(c.n, c.g1, c.g2); }), expected) << c.n;
        // A negative count is kept as 0.
        EXPECT_EQ(plot.qplcolor.ngray, c.n < 0 ? 0 : c.n);
    }
    body(qpltest::kPortrait, [] { plot.defgray(3, 0.5f, 0.0f); });
    // The table keeps the brightness that is written, not the darkness passed in.
    EXPECT_EQ(plot.qplcolor.graylev[0], 0.5f);
    EXPECT_EQ(plot.qplcolor.graylev[1], 0.75f);
    EXPECT_EQ(plot.qplcolor.graylev[2], 1.0f);
}

// Unlike colours, greys outside the ramp go to its nearest end: 4 and 40 select the last level,
// GRY03, and -1 and -7 select black.
TEST(EpsWriter, GreySelection) {
    const auto b = body(qpltest::kPortrait, [] {
        plot.defgray(3, 0.5f, 0.0f);
        for (int ig : {1, 2, 3, 4, 40, 0, -1, -7}) plot.gray(ig);
    });
    // Five definitions, GRY00, three levels and GRY99, then the eight selections.
    ASSERT_EQ(b.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(b.begin() + 5, b.end()),
              (std::vector<std::string>{"GRY01", "GRY02", "GRY03", "GRY03", "GRY03", "GRY00", "GRY00", "GRY00"}));
}

TEST(EpsWriter, MoreThan32GreyLevelsEndThePlotAndTheProgram) {
    plot.plopen_capture(qpltest::kPortrait);
    plot.defgray(32, 0.0f, 1.0f);
    EXPECT_EQ(plot.qplcolor.ngray, 32);
    // 33 is refused before a line of the new ramp is written or the count is changed, so both the
    // file and the table still hold the 32 levels.
    EXPECT_EQ(fatal_line([] { plot.defgray(33, 0.0f, 1.0f); }), " Too many grey levels for DEFGRAY: 33 (at most 32)");
    const std::string text = plot.plclose_capture();
    const auto all = lines(text);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "%%EOF");
    // The trailer takes the last two lines, so the third from the end is the last one drawn.
    EXPECT_EQ(all[all.size() - 3], "/GRY99 { 1.00 1.00 1.00 setrgbcolor} def");  // the 32 levels, complete
    EXPECT_EQ(plot.qplcolor.ngray, 32);
    expect_gs_renders(text);
}

// Vertices are held to the paper one by one, not cut along the edges as pen lines are, so every
// vertex given is written. In landscape this follows the turn: (12, -2) gives X = 8000 + 2000,
// held at 8000, and Y = 12000, held at 10000. Non-numbers get a place too: a NaN becomes 0 and an
// infinity the edge on its side. The limits are the same ones that setbbox names.
TEST(EpsWriter, Polygons) {
    struct Case {
        const char* what;
        qpl::Orientation orient;
        std::vector<float> x, y;
        std::vector<std::string> vertices;
    } cases[] = {
        {"rectangle portrait", qpltest::kPortrait, {1.0f, 1.0f, 3.0f, 3.0f}, {2.0f, 4.0f, 4.0f, 2.0f},
         {"1000 2000 moveto", "1000 4000 lineto", "3000 4000 lineto", "3000 2000 lineto"}},
        {"rectangle landscape", qpltest::kLandscape, {1.0f, 1.0f, 3.0f, 3.0f}, {2.0f, 4.0f, 4.0f, 2.0f},
         {"6000 1000 moveto", "4000 1000 lineto", "4000 3000 lineto", "6000 3000 lineto"}},
        {"clamped to the paper", qpltest::kPortrait, {0.5f, 9.0f, -1.0f, -0.5f}, {0.5f, 11.0f, -1.0f, 12.0f},
         {"500 500 moveto", "8000 10000 lineto", "0 0 lineto", "0 10000 lineto"}},
        {"landscape clamped", qpltest::kLandscape, {-3.0f, 12.0f, 5.0f}, {9.0f, -2.0f, 4.0f},
         {"0 0 moveto", "8000 10000 lineto", "4000 5000 lineto"}},
        {"widths of clamped values", qpltest::kPortrait, {0.999f, 0.009f, 8.0f}, {9.999f, 0.099f, 0.0f},
         {" 999  9999 moveto", " 9  99 lineto", "8000 0 lineto"}},
        {"no vertices", qpltest::kPortrait, {}, {}, {}},
        {"two vertices", qpltest::kPortrait, {1.0f, 2.0f}, {1.0f, 2.0f}, {"1000 1000 moveto", "2000 2000 lineto"}},
        {"coordinates coming back in any order", qpltest::kPortrait, {1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 3.0f, -0.0f, 0.0f},
         {1.0f, 1.0f, 2.0f, 2.0f, 3.0f, 1.0f, 0.0f, -0.0f},
         {"1000 1000 moveto", "2000 1000 lineto", "3000 2000 lineto", "1000 2000 lineto", "2000 3000 lineto",
          "3000 1000 lineto", "0 0 lineto", "0 0 lineto"}},
        {"non-numbers land on 0", qpltest::kPortrait,
         {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f},
         {1.0f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
         {"0 1000 moveto", "1000 0 lineto", "1000 10000 lineto"}},
    };
    for (const Case& c : cases) {
        // These lines frame the vertices even when there are none.
        std::vector<std::string> expected{" {", "0 0 8000 10000 setbbox"};
        expected.insert(expected.end(), c.vertices.begin(), c.vertices.end());
        expected.push_back(" closepath");
        expected.push_back(" } ufill");
        EXPECT_EQ(body(c.orient, [&] { plot.shade(c.x, c.y); }), expected) << c.what;
    }
    // The arguments are two opposite corners, (1, 2) and (3, 4), and the path goes up the first
    // side, across and down again.
    EXPECT_EQ(body(qpltest::kPortrait, [] { plot.shaderect(1.0f, 2.0f, 3.0f, 4.0f); }),
              (std::vector<std::string>{" {", "0 0 8000 10000 setbbox", "1000 2000 moveto", "1000 4000 lineto",
                                        "3000 4000 lineto", "3000 2000 lineto", " closepath", " } ufill"}));
}

TEST(EpsWriter, PolygonCapacity) {
    // One point more than shade takes. The circle stays from 1 to 7 across and 2 to 8 up, well
    // inside the paper, so clamping does not come into it.
    std::vector<float> x(qpl::MXPQ + 1), y(qpl::MXPQ + 1);
    for (int i = 0; i <= qpl::MXPQ; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(qpl::MXPQ);
        x[static_cast<std::size_t>(i)] = 4.0f + 3.0f * std::cos(a);
        y[static_cast<std::size_t>(i)] = 5.0f + 3.0f * std::sin(a);
    }
    // The full capacity, 2000 vertices, still passes: one line each, and the four lines of the
    // frame.
    const auto full = body(qpltest::kPortrait, [&] { plot.shade(std::span(x).first(2000), std::span(y).first(2000)); });
    EXPECT_EQ(full.size(), 2000u + 4u);

    plot.plopen_capture(qpltest::kPortrait);
    plot.ploti(1.0f, 1.0f, 3);
    // A polygon too large is refused as a whole, not cut to its first 2000 points; the move made
    // before it stays in the file.
    EXPECT_EQ(fatal_line([&] { plot.shade(x, y); }), " Increase MXPQ of SHADE 2001");
    // The plot was ended first, with nothing of the refused polygon in it.
    const std::string text = plot.plclose_capture();
    std::vector<std::string> expected = kPrologue;
    expected.push_back("1000 1000 M");
    expected.insert(expected.end(), kTrailer.begin(), kTrailer.end());
    EXPECT_EQ(lines(text), expected);
}

// Closing leaves the plot usable: pen, fill, colour, width and even a second close are taken
// without effect.
TEST(EpsWriter, DrawingWithoutAnOpenHardCopyWritesNowhere) {
    plot.plopen_capture(qpltest::kPortrait);
    plot.plclose_capture();
    // devcom still says "H": the calls must be harmless.
    plot.ploti(1.0f, 1.0f, 2);
    plot.shaderect(1.0f, 1.0f, 2.0f, 2.0f);
    plot.color(1);
    plot.linwid(3);
    plot.plclosnow();
    // A close with nothing open gives an empty text, not the earlier one again.
    EXPECT_EQ(plot.plclose_capture(), "");
}

TEST(EpsWriter, TheDriversPictureOrder) {
    // The calls of one hard-copy pass, as the driver makes them.
    const auto b = body(qpltest::kLandscape, [] {
        plot.defcol(6);
        plot.linwid(15);
        plot.defgray(3, 0.5f, 0.0f);
        plot.color(0);
        plot.shaderect(0.0f, 0.0f, 10.0f, 8.0f);
        plot.gray(1);
        plot.shaderect(1.0f, 1.0f, 2.0f, 2.0f);
        plot.color(0);
        plot.ploti(1.0f, 1.0f, 3);
        plot.ploti(9.0f, 1.0f, 2);
        plot.color(5);
        plot.linwid(10);
        plot.ploti(5.0f, 4.0f, 3);
        plot.ploti(5.5f, 4.5f, 2);
    });
    // 6 colour lines, 1 width, 5 grey lines, 1 selection, 8 for the first rectangle, 1 selection,
    // 8 for the second, then 1 selection, 2 pen lines, 1 selection, 1 width and 2 pen lines.
    ASSERT_EQ(b.size(), 37u);
    EXPECT_EQ(b[6], "        15 setlinewidth");
    EXPECT_EQ(b[12], "RGB00");
    // The page's corner (0, 0) lies at 8000 0 in landscape, and (0, 8), the next vertex, at 0 0.
    EXPECT_EQ(b[15], "8000 0 moveto");
    EXPECT_EQ(b[16], "0 0 lineto");
    EXPECT_EQ(b[b.size() - 2], "4000 5000 M");
    // (5.5, 4.5) turned: 8000 - 4500 = 3500 and 5500.
    EXPECT_EQ(b.back(), "3500 5500 D");
}

}  // namespace
