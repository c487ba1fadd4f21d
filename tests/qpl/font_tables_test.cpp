/*
 * Checks the stroke-font tables and the lookups on them: glyph widths and strokes, marker strokes,
 * the packed words underneath, and the map from character codes to glyph numbers. Most tests go
 * through the public lookups, while the packing test reads the raw arrays, so a fault in the data
 * can be told from one in the unpacking. Expected values are written out by hand, and a sweep over
 * the whole glyph range adds looser bounds. The last test runs the generator script and compares
 * its output with the source tree; it needs python3 and the installed fonts.
 */
#include "qpl/font/font_tables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qpl/font/font.h"

namespace {

namespace fs = std::filesystem;
using qpl::StrokePoint;

// Collects the decoded points in a vector, so that a whole glyph can be compared with a literal
// list in one expectation.
std::vector<StrokePoint> glyph(int g) {
    std::vector<StrokePoint> out;
    for (StrokePoint p : qpl::glyph_points(g)) out.push_back(p);
    return out;
}

std::vector<StrokePoint> marker(int n) {
    std::vector<StrokePoint> out;
    for (StrokePoint p : qpl::marker_points(n)) out.push_back(p);
    return out;
}

// Pen codes as stored in the points: 3 moves with the pen up, 2 draws a line from the previous
// point.
constexpr int M = 3;
constexpr int D = 2;

struct GlyphCase {
    int g;
    float width;
    std::vector<StrokePoint> points;
};

TEST(FontTables, TellingGlyphs) {
    const GlyphCase cases[] = {
        {1, 18, {{M, 9, 21}, {D, 1, 0}, {M, 9, 21}, {D, 17, 0}, {M, 4, 7}, {D, 14, 7}}},
        {2, 21, {{M, 4, 21},  {D, 4, 0},   {M, 4, 21},  {D, 13, 21}, {D, 16, 20}, {D, 17, 19},
                 {D, 18, 17}, {D, 18, 15}, {D, 17, 13}, {D, 16, 12}, {D, 13, 11}, {M, 4, 11},
                 {D, 13, 11}, {D, 16, 10}, {D, 17, 9},  {D, 18, 7},  {D, 18, 4},  {D, 17, 2},
                 {D, 16, 1},  {D, 13, 0},  {D, 4, 0}}},
        {64, 26, {{M, 4, 9}, {D, 22, 9}}},
        {121,
         20,
         {{M, 10, 21},
          {D, 3, 0},
          {M, 10, 21},
          {D, 17, 0},
          {M, 10, 18},
          {D, 16, 0},
          {M, 5, 6},
          {D, 14, 6},
          {M, 1, 0},
          {D, 7, 0},
          {M, 13, 0},
          {D, 19, 0}}},
        {241,
         20,
         {{M, 13, 21},
          {D, 0, 0},
          {M, 13, 21},
          {D, 14, 0},
          {M, 12, 19},
          {D, 13, 0},
          {M, 4, 6},
          {D, 13, 6},
          {M, -2, 0},
          {D, 4, 0},
          {M, 10, 0},
          {D, 16, 0}}},
        {385, 24, {{M, 20, 18}, {D, 4, 9}, {D, 20, 0}}},
    };
    for (const GlyphCase& c : cases) {
        EXPECT_EQ(qpl::glyph_width(c.g), c.width) << "glyph " << c.g;
        EXPECT_EQ(glyph(c.g), c.points) << "glyph " << c.g;
    }
}

TEST(FontTables, PackedWords) {
    // Glyph numbers and start entries both count from 1, hence the two subtractions; k counts
    // words from 0 within the glyph.
    const auto word = [](int g, int k) {
        return qpl::ialph.strokes[static_cast<std::size_t>(qpl::ialph.start[g - 1] - 1 + k)];
    };
    EXPECT_EQ(word(1, 0), 443556555);
    // Six points: three words, then a whole zero word ends the glyph.
    EXPECT_NE(word(1, 2), 0);
    // Each word holds two points of 15 bits, the first in the high half. An even point count fills
    // its last word, so the end mark needs a word of its own.
    EXPECT_EQ(word(1, 3), 0);
    // 21 points: the eleventh word's low half is the terminating zero.
    EXPECT_NE(word(2, 10) >> 15, 0);
    EXPECT_EQ(word(2, 10) & 0x7fff, 0);
    // Two points fit in one word, so the end mark is already the second word.
    EXPECT_EQ(word(64, 1), 0);
    // Two 15-bit halves use 30 bits, so a negative word would mean a damaged table.
    for (const std::int32_t w : qpl::ialph.strokes) ASSERT_GE(w, 0);
    for (const std::int32_t w : qpl::ialph.mstrokes) ASSERT_GE(w, 0);
}

TEST(FontTables, SimplexWidths) {
    const float capitals[] = {18, 21, 21, 21, 19, 18, 21, 22, 8,  16, 21, 17, 24,
                              22, 22, 21, 22, 21, 20, 16, 22, 18, 24, 20, 18, 20};
    // Capitals are glyphs 1 to 26, digits 53 to 62 and signs 63 to 72, the same numbers that the
    // CodeMaps test expects from char_map.
    for (int k = 0; k < 26; ++k) EXPECT_EQ(qpl::glyph_width(1 + k), capitals[k]) << k;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(qpl::glyph_width(53 + k), 20.0f) << k;
    const float signs[] = {26, 26, 22, 26, 14, 14, 16, 10, 10, 20};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(qpl::glyph_width(63 + k), signs[k]) << k;
}

TEST(FontTables, SharedSymbolWidths) {
    const float widths[48] = {24, 24, 19, 20, 17, 24, 24, 25, 24, 24, 25, 24, 24, 22, 26, 34,
                              10, 22, 31, 19, 14, 14, 27, 22, 14, 14, 21, 16, 16, 10, 10, 10,
                              18, 24, 25, 11, 11, 11, 21, 24, 14, 14, 8,  16, 14, 26, 22, 8};
    for (int k = 0; k < 48; ++k) EXPECT_EQ(qpl::glyph_width(385 + k), widths[k]) << 385 + k;
}

// Every glyph: starts with a move, has points, lies in the glyph frame.
TEST(FontTables, EveryGlyphIsWellFormed) {
    for (int g = 1; g <= qpl::kGlyphCount; ++g) {
        const auto points = glyph(g);
        // Must stop the test here, because front() on an empty vector is undefined.
        ASSERT_FALSE(points.empty()) << g;
        EXPECT_EQ(points.front().pen, M) << g;
        for (const StrokePoint& p : points) {
            EXPECT_TRUE(p.pen == M || p.pen == D) << g;
            // The left bound is really reached: glyph 241 has a stroke starting at x = -2.
            EXPECT_TRUE(p.x >= -2 && p.x <= 32 && p.y >= -7 && p.y <= 25) << g;
        }
    }
    // Numbers just outside the table, 0 and 433, must give no points and zero width.
    EXPECT_TRUE(glyph(0).empty());
    EXPECT_TRUE(glyph(433).empty());
    EXPECT_EQ(qpl::glyph_width(0), 0.0f);
    EXPECT_EQ(qpl::glyph_width(433), 0.0f);
}

TEST(FontTables, Markers) {
    // Marker 1 starts with two moves, both kept.
    EXPECT_EQ(marker(1), (std::vector<StrokePoint>{
                             {M, 0, 0}, {M, 0, 10}, {D, 9, -5}, {D, -9, -5}, {D, 0, 10}}));
    EXPECT_EQ(marker(3), (std::vector<StrokePoint>{
                             {M, 0, 10}, {D, 10, 0}, {D, 0, -10}, {D, -10, 0}, {D, 0, 10}}));
    EXPECT_EQ(marker(13), (std::vector<StrokePoint>{{M, 0, -10}, {D, 0, 10}}));
    // Marker 19 is marker 16 followed by its filling strokes.
    const auto circle = marker(16);
    const auto filled = marker(19);
    // The sizes are asserted first because std::equal reads as many points from filled as circle
    // has.
    ASSERT_EQ(circle.size(), 13u);
    ASSERT_EQ(filled.size(), 13u + 15u);
    EXPECT_TRUE(std::equal(circle.begin(), circle.end(), filled.begin()));
    EXPECT_EQ(filled.back(), (StrokePoint{D, 3, 1}));
    EXPECT_EQ(marker(18).size(), 33u);
    EXPECT_EQ(marker(21).back(), (StrokePoint{D, 1, 2}));
    EXPECT_TRUE(marker(-1).empty());
    EXPECT_TRUE(marker(22).empty());
}

struct MapCase {
    char c;
    int plain;
    int italic;
};

TEST(FontTables, CodeMaps) {
    // 1000 marks a character without a glyph, space included; it lies beyond the last glyph, 432.
    // Italic changes only some signs: ':' goes from 414 to 420, and '^' has no italic form.
    const MapCase cases[] = {
        {' ', 1000, 1000}, {'A', 1, 1},      {'Z', 26, 26},      {'a', 27, 27},
        {'z', 52, 52},     {'0', 53, 53},    {'9', 62, 62},      {'+', 63, 63},
        {'-', 64, 64},     {'$', 72, 72},    {'<', 385, 385},    {'#', 411, 411},
        {':', 414, 420},   {';', 415, 421},  {'!', 416, 422},    {'?', 417, 423},
        {'^', 408, 1000},  {'~', 424, 424},  {'{', 405, 405},    {'|', 427, 427},
        {'"', 428, 428},   {'\'', 432, 432}, {'\\', 1000, 1000}, {'_', 1000, 1000},
        {'`', 1000, 1000}, {'&', 419, 419},  {'%', 418, 418},
    };
    for (const MapCase& c : cases) {
        // Plain char may be signed, so the cast keeps codes above 127 from turning negative.
        EXPECT_EQ(qpl::char_map(static_cast<unsigned char>(c.c), false), c.plain) << c.c;
        EXPECT_EQ(qpl::char_map(static_cast<unsigned char>(c.c), true), c.italic) << c.c;
    }
    EXPECT_EQ(qpl::char_map(0, false), 1000);
    EXPECT_EQ(qpl::char_map(127, false), 1000);
    EXPECT_EQ(qpl::char_map(255, true), 1000);
}

// Reads the file as raw bytes; one that cannot be opened yields an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The committed tables are exactly what the generator makes from the
// installed font data, so they cannot drift from it unnoticed.
TEST(FontTables, GeneratorReproducesCommittedSource) {
    const fs::path fonts = "/usr/share/hershey-fonts";
    if (!fs::exists(fonts / "rowmans.jhf")) GTEST_SKIP() << "hershey-fonts-data not installed";
    const fs::path src = TRACK_SOURCE_DIR;
    // The process id keeps test runs going on at the same time out of each other's output.
    const fs::path out = fs::temp_directory_path() / ("font_tables_" + std::to_string(::getpid()));
    fs::create_directories(out);
    const std::string cmd = "python3 '" + (src / "tools" / "gen_font_tables.py").string() +
                            "' --fonts '" + fonts.string() + "' --out '" + out.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const char* name : {"font_tables.h", "font_tables.cpp"}) {
        const std::string made = slurp(out / name);
        // Without this check, two unreadable files would compare as equal.
        EXPECT_FALSE(made.empty()) << name;
        // Comparing inside EXPECT_TRUE keeps a failure to one message instead of printing both
        // files whole.
        EXPECT_TRUE(made == slurp(src / "src" / "qpl" / "font" / name))
            << name << " differs from the generator's output; run tools/gen_font_tables.py";
    }
    fs::remove_all(out);
}

}  // namespace
