#include "track/io/text/bathy_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "miscli/error.h"
#include "miscli/note.h"
#include "qpl_support.h"

namespace {

namespace fs = std::filesystem;

// File names are a 40-character field, so the tests run inside the
// fixture directory and pass bare names.
class BathyReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() { grid_ = new track::BathyGrid; }
    static void TearDownTestSuite() { delete grid_; }
    void SetUp() override {
        old_dir_ = fs::current_path();
        fs::current_path(fs::path(TRACK_SOURCE_DIR) / "tests/fixtures/bathy");
        g() = {};
    }
    void TearDown() override { fs::current_path(old_dir_); }
    static track::BathyGrid& g() { return *grid_; }

    // Reads name, returning the title and the lines of its notes (the
    // reader writes nothing itself).
    std::pair<std::string, std::string> read(const std::string& name) {
        miscli::Notes notes;
        std::string title;
        {
            qpltest::StdoutCapture quiet;
            title = track::rdxymap(name, g(), notes);
            EXPECT_EQ(quiet.text(), "");
        }
        std::string out;
        for (const auto& n : notes) out += miscli::note_line(n) + "\n";
        return {title, out};
    }
    // The error line of a read, and the notes said before it.
    std::string fatal_line(const std::string& name, miscli::Notes* notes = nullptr) {
        miscli::Notes said;
        try {
            track::rdxymap(name, g(), said);
        } catch (const miscli::Error& e) {
            if (notes) *notes = said;
            return e.line();
        }
        return "<no error>";
    }

    fs::path old_dir_;
    static track::BathyGrid* grid_;
};
track::BathyGrid* BathyReader::grid_ = nullptr;

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

TEST_F(BathyReader, LayoutFreshLinesRowTurnAndEvenSpacing) {
    const auto [title, out] = read("layout.bathy");
    EXPECT_EQ(title, pad("Layout test grid: reads start on fresh lines", 80));
    EXPECT_EQ(out, " " + title + "\n");
    EXPECT_EQ(g().nx, 4);
    EXPECT_EQ(g().ny, 3);
    EXPECT_EQ(g().zval, -1.5f);
    // 10.0 10.5 11.0 12.0: only the ends count.
    EXPECT_EQ(g().lon0, 10.0f);
    EXPECT_EQ(g().dlon, 2.0f / 3.0f);
    // 45.0 44.5 44.0, north to south: row 1 is the southern edge.
    EXPECT_EQ(g().lat0, 44.0f);
    EXPECT_EQ(g().dlat, 0.5f);
    const float want[3][4] = {{-1, 0, 150, 2000}, {5, 6, 7, 8}, {1, 2, 3, 4}};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(g().at(i, j), want[j - 1][i - 1]) << i << "," << j;
}

TEST_F(BathyReader, CrLfLinesAndTitleCutAt80) {
    {
        const auto [title, out] = read("crlf.bathy");
        EXPECT_EQ(title, pad("Windows line ends", 80));
        EXPECT_EQ(g().lon0, -5.5f);
        EXPECT_EQ(g().dlon, 0.5f);
        EXPECT_EQ(g().lat0, 0.5f);
        EXPECT_EQ(g().at(1, 1), 30.0f);
        EXPECT_EQ(g().at(2, 2), 20.0f);
    }
    {
        const auto [title, out] = read("long_title.bathy");
        EXPECT_EQ(title, "Title of more than eighty characters: 01234567890123456789012345678901234567890|");
        EXPECT_EQ(out, " " + title + "\n");
        EXPECT_EQ(g().at(1, 1), 3.0f);
    }
}

TEST_F(BathyReader, RefusalsAndInputErrorsGiveOneLine) {
    const struct {
        const char* file;
        const char* line;
    } cases[] = {
        {"nx_above.bathy", " XYMAP grid nx = 3001 is above the limit of 3000"},
        {"ny_above.bathy", " XYMAP grid ny = 3001 is above the limit of 3000"},
        {"nx_below.bathy", " XYMAP grid nx = 1 is below the minimum of 2"},
        {"ny_below.bathy", " XYMAP grid ny = -4 is below the minimum of 2"},
        {"lon_reversed.bathy",
         " XYMAP grid longitude spacing = -0.5 is not above 0 (longitudes run west to east)"},
        {"lon_equal.bathy", " XYMAP grid longitude spacing = 0 is not above 0 (longitudes run west to east)"},
        {"lat_reversed.bathy",
         " XYMAP grid latitude spacing = -1 is not above 0 (latitudes run north to south)"},
        {"lon_overflow.bathy", " XYMAP grid longitude spacing = inf is not a finite number"},
        {"bad_bytes.bathy", " Input error in bad_bytes.bathy: expected a depth of row 2, found \"???x\""},
        {"early_end.bathy", " Input error in early_end.bathy: end of input while reading a depth of row 2"},
        {"early_end_lats.bathy",
         " Input error in early_end_lats.bathy: end of input while reading a row latitude"},
        {"counts_real.bathy",
         " Input error in counts_real.bathy: expected the column count nx, found \"2.5\""},
        {"empty.bathy", " Input error in empty.bathy: end of input while reading the title line"},
        // The name as given: the dialogue's field of 40 characters, padded;
        // a name from the command line as typed, short or long.
        {"no_such.bathy                           ", " Could not open XYMAP file no_such.bathy                           "},
        {"no_such.bathy", " Could not open XYMAP file no_such.bathy"},
        {"no_such_file_whose_name_runs_past_forty_characters.bathy",
         " Could not open XYMAP file no_such_file_whose_name_runs_past_forty_characters.bathy"},
    };
    for (const auto& c : cases) EXPECT_EQ(fatal_line(c.file), c.line) << c.file;

    // The title is noted as soon as it is read: a refusal after it keeps
    // the note (the console shows the title, then the refusal).
    for (const char* file : {"nx_above.bathy", "no_such.bathy", "empty.bathy"}) {
        miscli::Notes notes;
        fatal_line(file, &notes);
        const bool titled = std::string(file) == "nx_above.bathy";
        ASSERT_EQ(notes.size(), titled ? 1u : 0u) << file;
        if (titled) {
            EXPECT_EQ(notes[0].kind, miscli::NoteKind::grid_title);
        }
    }
}

TEST_F(BathyReader, NameIsUsedWholeWithoutTrailingBlanks) {
    read(pad("layout.bathy", 40));
    EXPECT_EQ(g().nx, 4);
    // Nothing past 40 characters is dropped: this names another file.
    EXPECT_EQ(fatal_line(pad("layout.bathy", 40) + "words past the field"),
              " Could not open XYMAP file " + pad("layout.bathy", 40) + "words past the field");
}

TEST_F(BathyReader, RefusedGridLeavesTheStorageAlone) {
    g().at(1, 1) = 77.0f;
    g().nx = 5;
    for (const char* file : {"nx_above.bathy", "lat_reversed.bathy"}) {
        EXPECT_THROW(read(file), miscli::Error) << file;
        EXPECT_EQ(g().at(1, 1), 77.0f) << file;
        EXPECT_EQ(g().nx, 5) << file;
    }
}

// The largest grid fills the storage to its last cell.
TEST_F(BathyReader, LargestGridFillsTheStorageExactly) {
    const int n = track::MXGRID;
    const fs::path dir = fs::temp_directory_path() / ("bathy_full_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream f(dir / "full.bathy", std::ios::binary);
        f << "full\n" << n << ' ' << n << " 0\n";
        for (int i = 0; i < n; ++i) f << i << ' ';
        f << '\n';
        for (int j = n; j >= 1; --j) f << j * 0.5f << ' ';
        f << '\n';
        std::string row;
        for (int i = 1; i <= n; ++i) row += "0 ";
        row += '\n';
        for (int k = 1; k <= n; ++k) {
            if (k == 1 || k == n) {
                // Corners tell the rows and the ends of a row apart.
                f << k << ' ' << row.substr(0, 2 * (n - 2)) << -k << '\n';
            } else {
                f << row;
            }
        }
    }
    fs::current_path(dir);
    read("full.bathy");
    fs::remove_all(dir);
    EXPECT_EQ(g().nx, n);
    EXPECT_EQ(g().ny, n);
    EXPECT_EQ(g().dlon, 1.0f);
    EXPECT_EQ(g().dlat, 0.5f);
    EXPECT_EQ(g().lat0, 0.5f);
    EXPECT_EQ(g().at(1, n), 1.0f);       // the first row of the file is north
    EXPECT_EQ(g().at(n, n), -1.0f);
    EXPECT_EQ(g().at(1, 1), static_cast<float>(n));
    EXPECT_EQ(g().at(n, 1), static_cast<float>(-n));
    EXPECT_EQ(g().at(2, 1), 0.0f);
}

// An open stream reads like the file, with any buffer that holds each
// value (the longest here is 5 bytes), and the name given stands in the
// messages.
TEST_F(BathyReader, OpenStreamWithAnyBuffer) {
    std::ifstream in("layout.bathy", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::size_t capacity : {std::size_t{6}, std::size_t{16}, text.size() + 1,
                                       miscli::FreeReader::kCapacity}) {
        g() = {};
        std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
        miscli::Notes notes;
        const std::string title = track::rdxymap(f, "layout.bathy", g(), notes, capacity);
        std::fclose(f);
        EXPECT_EQ(title, pad("Layout test grid: reads start on fresh lines", 80)) << capacity;
        EXPECT_EQ(g().nx, 4) << capacity;
        EXPECT_EQ(g().dlon, 2.0f / 3.0f) << capacity;
        EXPECT_EQ(g().at(4, 1), 2000.0f) << capacity;
        EXPECT_EQ(g().at(1, 3), 1.0f) << capacity;
    }
    const std::string bad = "t\n2 2 0\n1 x\n";
    std::FILE* f = fmemopen(const_cast<char*>(bad.data()), bad.size(), "rb");
    try {
        miscli::Notes notes;
        track::rdxymap(f, pad("GRID.DAT", 40), g(), notes);
        ADD_FAILURE() << "no error";
    } catch (const miscli::Error& e) {
        EXPECT_EQ(e.line(), " Input error in GRID.DAT: expected a column longitude, found \"x\"");
    }
    std::fclose(f);
}

}  // namespace
