/*
 * Checks the shading of a depth grid in two ways. Most tests fill cells of one grid shared by the
 * suite, draw a window of it into captured EPS text, and compare that text, whole or reduced to
 * colour selections and fills, with coordinates worked out by hand or by a plain cell-by-cell
 * count. The last test reads a sample map, renders it with Ghostscript and looks up pixel greys.
 * The grid is not reset between tests, so each one must write the cells its window covers before
 * drawing.
 */
#include "track/map/shading.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qpl/capture.h"
#include "track/io/text/bathy_reader.h"

namespace {

using track::BathyWindow;

// Frame 1..7 by 1..7 in showing 0..6 by 0..6 deg: one inch (1000 EPS
// units) per degree. With 1-degree cells centred on half degrees, cell i
// spans i - 1.03 .. i + 0.03 deg, i.e. 1000 i - 30 .. 1000 i + 1030 units.
const qpl::MapFrame kFrame{1.0f, 7.0f, 1.0f, 7.0f};
const track::MapLimits kLimits{0.0f, 6.0f, 0.0f, 6.0f};
// Each level is an exclusive lower bound, and the classes nest: 300 lies above both 0 and 200, so
// it is painted first as GRY01 and then again as GRY02. The deepest class wins because it is
// painted last.
const float kLevels[] = {0.0f, 200.0f, 1500.0f};

class Shading : public ::testing::Test {
protected:
    static void SetUpTestSuite() { grid_ = new track::BathyGrid; }
    static void TearDownTestSuite() { delete grid_; }
    static track::BathyGrid& g() { return *grid_; }

    // The lines pix_cnt wrote: those between the standard colour
    // definitions of the opening and the trailer.
    static std::vector<std::string> shade_lines(const BathyWindow& w, std::span<const float> levels,
                                                const qpl::MapFrame& frame = kFrame,
                                                const track::MapLimits& limits = kLimits) {
        // The capture has to be open before pix_cnt draws, and closing it is what hands back the
        // text.
        qpl::plopen_capture('Y');
        track::pix_cnt(g(), w, levels, frame, limits);
        std::istringstream in(qpl::plclose_capture());
        std::vector<std::string> lines;
        bool on = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("0 0 moveto stroke showpage", 0) == 0) break;
            if (on) lines.push_back(line);
            // Switched on after the push above, so the RGB99 definition itself is not part of the
            // result.
            if (line.rfind("/RGB99", 0) == 0) on = true;
        }
        return lines;
    }
    // The same, selections and fills only, each fill as its vertices
    // "X,Y X,Y ...".
    static std::vector<std::string> events(const BathyWindow& w, std::span<const float> levels,
                                           const qpl::MapFrame& frame = kFrame,
                                           const track::MapLimits& limits = kLimits) {
        // Lines that match no branch are dropped: the "/GRY01 ..." definitions start with a slash,
        // closepath has no leading numbers, and "0 0 8000 10000 setbbox" parses two numbers but
        // then gives "8000" as its operator.
        std::vector<std::string> out;
        std::string fill;
        for (const std::string& line : shade_lines(w, levels, frame, limits)) {
            std::istringstream ws(line);
            int x = 0, y = 0;
            std::string op;
            if (line == " {") {
                fill = "fill";
            } else if (line == " } ufill") {
                out.push_back(fill);
            } else if (ws >> x >> y >> op && (op == "moveto" || op == "lineto")) {
                fill += " " + std::to_string(x) + "," + std::to_string(y);
            } else if (line.rfind("RGB", 0) == 0 || line.rfind("GRY", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
    // Writes cells 1, 2, ... of row j and leaves the rest of the row as earlier tests left it. The
    // window's column count must therefore not exceed the number of depths given.
    static void set_row(int j, std::initializer_list<float> depths) {
        int i = 1;
        for (float z : depths) g().at(i++, j) = z;
    }
    static track::BathyGrid* grid_;
};
track::BathyGrid* Shading::grid_ = nullptr;

// Corners in the order the shading emits them: south-west, north-west, north-east, south-east. The
// background runs the other way round, from south-west to south-east first, so a full-frame cell
// run would not compare equal to it.
std::string rect(int x1, int y1, int x2, int y2) {
    const auto p = [](int x, int y) { return " " + std::to_string(x) + "," + std::to_string(y); };
    return "fill" + p(x1, y1) + p(x1, y2) + p(x2, y2) + p(x2, y1);
}
const std::string kBackground = "fill 1000,1000 7000,1000 7000,7000 1000,7000";

TEST_F(Shading, OneRowOfThreeClassesExactLines) {
    // Cells 1 to 4 are above 0, cells 2 to 4 above 200 and cell 4 alone above 1500. The three runs
    // thus share the east edge 1000 * 4 + 1030 = 5030 and differ only in the west one; cell 5, at
    // -5, is in none.
    set_row(1, {100.0f, 300.0f, 300.0f, 2000.0f, -5.0f});
    const std::vector<std::string> want = {
        "/GRY00 { 0.00 0.00 0.00 setrgbcolor} def",
        "/GRY01 { 0.50 0.50 0.50 setrgbcolor} def",
        "/GRY02 { 0.75 0.75 0.75 setrgbcolor} def",
        "/GRY03 { 1.00 1.00 1.00 setrgbcolor} def",
        "/GRY99 { 1.00 1.00 1.00 setrgbcolor} def",
        "RGB00",
        " {", "0 0 8000 10000 setbbox",
        "1000 1000 moveto", "7000 1000 lineto", "7000 7000 lineto", "1000 7000 lineto",
        " closepath", " } ufill",
        // Cells 1..4: the run starts exactly at the west edge of the map.
        "GRY01",
        " {", "0 0 8000 10000 setbbox",
        "1000 1000 moveto", "1000 2030 lineto", "5030 2030 lineto", "5030 1000 lineto",
        " closepath", " } ufill",
        "GRY02",
        " {", "0 0 8000 10000 setbbox",
        "1970 1000 moveto", "1970 2030 lineto", "5030 2030 lineto", "5030 1000 lineto",
        " closepath", " } ufill",
        "GRY03",
        " {", "0 0 8000 10000 setbbox",
        "3970 1000 moveto", "3970 2030 lineto", "5030 2030 lineto", "5030 1000 lineto",
        " closepath", " } ufill",
    };
    EXPECT_EQ(shade_lines({5, 1, 0.5f, 0.5f, 1.0f, 1.0f}, kLevels), want);
}

TEST_F(Shading, RunsPerClassAndEdges) {
    struct Case {
        const char* what;
        std::initializer_list<float> row;
        float lon0;
        std::vector<std::string> want;
    };
    // Every class is selected even when it has no fill, so its name stays in the expected list
    // with nothing after it.
    const Case cases[] = {
        {"a depth at a threshold stays in the class below",
         {200.0f, 0.0f, 1500.0f, 1500.5f}, 0.5f,
         {"RGB00", kBackground, "GRY01", rect(1000, 1000, 2030, 2030), rect(2970, 1000, 5030, 2030),
          "GRY02", rect(2970, 1000, 5030, 2030), "GRY03", rect(3970, 1000, 5030, 2030)}},
        {"no water", {0.0f, -5.0f, -1e30f}, 0.5f,
         {"RGB00", kBackground, "GRY01", "GRY02", "GRY03"}},
        // The window reaches a cell past each side (lon0 -1.5: cell i spans
        // i - 3.03 .. i - 1.97 deg): cells 1 and 10 lie wholly outside.
        {"runs wholly beyond the west or east edge are left out",
         {100.0f, -1.0f, 100.0f, 100.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 100.0f}, -1.5f,
         {"RGB00", kBackground, "GRY01", rect(1000, 1000, 3030, 2030), "GRY02", "GRY03"}},
        {"runs reaching into the map are clipped to its edges",
         {100.0f, 100.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 100.0f, 100.0f}, -1.5f,
         {"RGB00", kBackground, "GRY01", rect(1000, 1000, 1030, 2030), rect(6970, 1000, 7000, 2030),
          "GRY02", "GRY03"}},
    };
    for (const Case& c : cases) {
        set_row(1, c.row);
        // The column count comes from the row's length, which keeps cells left over from a longer
        // earlier row out of the window.
        const BathyWindow w{static_cast<int>(c.row.size()), 1, c.lon0, 0.5f, 1.0f, 1.0f};
        EXPECT_EQ(events(w, kLevels), c.want) << c.what;
    }
}

// Runs of every length starting at every place of the stretches the row
// scan takes at once, and long random rows (NaN is in no class), against
// the runs counted cell by cell. 64 cells over 6.4 inches: 100 units a
// cell, cell i spanning 100 i + 897 .. 100 i + 1003 inside 1000 .. 7400.
TEST_F(Shading, RunsFoundInLongRows) {
    const qpl::MapFrame frame{1.0f, 7.4f, 1.0f, 7.0f};
    const track::MapLimits limits{0.0f, 64.0f, 0.0f, 6.0f};
    std::vector<std::vector<float>> rows;
    // The longest run at the last offset ends at cell 29 of 40, so each of these rows also ends in
    // a dry stretch.
    for (int len = 1; len <= 20; ++len) {
        for (int off = 0; off <= 9; ++off) {
            std::vector<float> r(40, -1.0f);
            for (int k = off; k < off + len; ++k) r[static_cast<std::size_t>(k)] = 300.0f;
            rows.push_back(r);
        }
    }
    // Includes the thresholds themselves, which belong to the class below, and both infinities:
    // +inf is in every class, -inf in none.
    const float kinds[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity(), -5.0f, 0.0f, 100.0f, 200.0f, 300.0f,
                           1500.0f, 2000.0f};
    // A fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 rnd(3);
    for (std::size_t n = 1; n <= 64; ++n) {
        for (int rep = 0; rep < 4; ++rep) {
            std::vector<float> r(n);
            // Long stretches of one kind as well as changes at every cell.
            const unsigned stretch = rep == 0 ? 1u : 1u + rnd() % 12u;
            // Cell 0 always draws a new kind, since 0 % stretch is 0; r[k - 1] is therefore never
            // read before the start of the row.
            for (std::size_t k = 0; k < n; ++k)
                r[k] = k % stretch == 0 ? kinds[rnd() % std::size(kinds)] : r[k - 1];
            rows.push_back(r);
        }
    }
    for (const auto& r : rows) {
        const int n = static_cast<int>(r.size());
        for (int i = 1; i <= n; ++i) g().at(i, 1) = r[static_cast<std::size_t>(i - 1)];
        std::vector<std::string> want = {"RGB00", "fill 1000,1000 7400,1000 7400,7000 1000,7000"};
        std::string shown;
        for (float z : r) shown += std::to_string(z) + " ";
        for (int k = 0; k < 3; ++k) {
            want.push_back("GRY0" + std::to_string(k + 1));
            for (int i = 1; i <= n; ++i) {
                // Written as a negated "greater than" because NaN compares false: it is skipped
                // here, whereas a test for "<=" would let it through.
                if (!(r[static_cast<std::size_t>(i - 1)] > kLevels[k])) continue;
                // The loop below leaves i on the last cell of the run. With cells 3 to 5 wet,
                // first is 3 and i ends at 5, giving 1197 .. 1503.
                const int first = i;
                while (i < n && r[static_cast<std::size_t>(i)] > kLevels[k]) ++i;
                // The limits bite only at the ends of the frame: cell 1 would start at 997 and
                // cell 64 would end at 7403.
                want.push_back(rect(std::max(1000, 100 * first + 897), 1000, std::min(7400, 100 * i + 1003), 2030));
            }
        }
        ASSERT_EQ(events({n, 1, 0.5f, 0.5f, 1.0f, 1.0f}, kLevels, frame, limits), want) << shown;
    }
}

TEST_F(Shading, RowsNorthToSouthBandsClippedTopAndBottom) {
    // One column at 2.5 deg; rows centred on j - 2.5 deg: row 1 lies wholly
    // south of the map, row 10 wholly north, rows 2 and 9 cross its edges.
    for (int j = 1; j <= 10; ++j) g().at(1, j) = 50.0f;
    // Row j spans 1000 j - 2030 .. 1000 j - 970 units. Row 9 keeps 6970 .. 7000, and row 8, which
    // would reach 7030 through its overlap, is cut at 7000 as well.
    std::vector<std::string> want = {"RGB00", kBackground, "GRY01", rect(2970, 6970, 4030, 7000),
                                     rect(2970, 5970, 4030, 7000)};
    for (int j = 7; j >= 4; --j) want.push_back(rect(2970, 1000 * j - 2030, 4030, 1000 * j - 970));
    // Row 3 would start at 970 and is cut at 1000; row 2 keeps only the 30 units up to 1030.
    want.push_back(rect(2970, 1000, 4030, 2030));
    want.push_back(rect(2970, 1000, 4030, 1030));
    const float level[] = {0.0f};
    EXPECT_EQ(events({1, 10, 2.5f, -1.5f, 1.0f, 1.0f}, level), want);
}

TEST_F(Shading, NoClassesOrEmptyWindowPaintOnlyTheBackground) {
    set_row(1, {100.0f, 300.0f});
    // Without levels no grey is selected at all, while the empty window below still selects each
    // class and fills nothing.
    EXPECT_EQ(events({2, 1, 0.5f, 0.5f, 1.0f, 1.0f}, {}), (std::vector<std::string>{"RGB00", kBackground}));
    EXPECT_EQ(events({0, 0, 0.5f, 0.5f, 1.0f, 1.0f}, kLevels),
              (std::vector<std::string>{"RGB00", kBackground, "GRY01", "GRY02", "GRY03"}));
}

}  // namespace

// The sample map through the whole chain: reader, window, shading, EPS,
// Ghostscript. Inside each patch of one class the picture must show that
// class's grey: land black, the shallowest water darkest, the deepest white.
TEST_F(Shading, SampleMapRendersTheClassesInTheirGreys) {
    if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    // The sample is opened by bare name, relative to the working directory. That directory belongs
    // to the whole process, so it is put back after the read.
    fs::current_path(fs::path(TRACK_SOURCE_DIR) / "data");
    miscli::Notes notes;
    track::rdxymap("sample.bathy", g(), notes);
    fs::current_path(old);
    const track::BathyGrid& grid = g();
    // The limits run from the first cell centre to the last, hence nx - 1 steps: 5 columns 0.5
    // degrees apart from 10 would end at 12.
    const track::MapLimits m{grid.lon0, grid.lon0 + static_cast<float>(grid.nx - 1) * grid.dlon, grid.lat0,
                             grid.lat0 + static_cast<float>(grid.ny - 1) * grid.dlat};
    char orient = '\0';
    const qpl::MapFrame f = qpl::map_size(m.lonmin, m.lonmax, m.latmin, m.latmax, orient);
    const track::BathyWindow w = track::cut_window(g(), m);

    qpl::plopen_capture(orient);
    track::pix_cnt(g(), w, kLevels, f, m);
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("shade_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Ghostscript reads it.
    std::ofstream(dir / "map.EPS") << qpl::plclose_capture();
    // 72 pixels per inch: pixel = EPS unit * 0.072, less the box's 20-point offset.
    const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=ppmraw -r72 -sOutputFile=" +
                            (dir / "map.ppm").string() + " " + (dir / "map.EPS").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream ppm(dir / "map.ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    ppm >> magic >> std::ws;
    while (ppm.peek() == '#') ppm.ignore(1 << 16, '\n');  // comment lines
    ppm >> width >> height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels; leaving it unread would
    // shift every colour value by one byte.
    ppm.get();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    ppm.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    fs::remove_all(dir);
    ASSERT_EQ(magic, "P6");

    // The same exclusive thresholds as kLevels, with 0 for land. Cells count from 1, as in the
    // window.
    const auto cls = [&](int i, int j) {
        const float z = grid.at(i, j);
        return z > 1500.0f ? 3 : z > 200.0f ? 2 : z > 0.0f ? 1 : 0;
    };
    // The definitions' 0, 0.5, 0.75 and 1 scaled to 255; the check below allows 2 either way for
    // rounding.
    const int grey[] = {0, 128, 191, 255};
    int seen[4] = {0, 0, 0, 0};
    // Starting at 4 and stopping 3 short of the end keeps the 7 by 7 neighbourhood inside the
    // window.
    for (int j = 4; j <= w.nj - 3; j += 3) {
        for (int i = 4; i <= w.ni - 3; i += 3) {
            const int c = cls(i, j);
            bool uniform = true;
            // Only cells whose neighbours all share their class are sampled, so a pixel of
            // rounding cannot land in another grey.
            for (int dj = -3; dj <= 3 && uniform; ++dj)
                for (int di = -3; di <= 3 && uniform; ++di) uniform = cls(i + di, j + dj) == c;
            if (!uniform) continue;
            const track::PagePoint p = track::us2in(w.lon0 + static_cast<float>(i - 1) * w.dlon,
                                                    w.lat0 + static_cast<float>(j - 1) * w.dlat, f, m);
            const int px = static_cast<int>(p.x * 72.0f) - 20;
            // Picture rows count down from the top while page inches count up, so y is subtracted:
            // 5 inches up gives row 740 - 360 = 380.
            const int py = 740 - static_cast<int>(p.y * 72.0f);
            ASSERT_TRUE(px >= 0 && px < width && py >= 0 && py < height);
            const unsigned char* rgb = &pixels[(static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                                                static_cast<std::size_t>(px)) * 3];
            EXPECT_NEAR(rgb[0], grey[c], 2) << "cell " << i << "," << j << " class " << c;
            EXPECT_EQ(rgb[0], rgb[1]);
            EXPECT_EQ(rgb[1], rgb[2]);
            ++seen[c];
        }
    }
    // Without this the test would pass having compared nothing for a class that has no uniform
    // patch.
    for (int c = 0; c < 4; ++c) EXPECT_GT(seen[c], 0) << "class " << c << " not in the sample";
}
