// Bathymetry from netCDF files: the layouts in real use (CDL fixtures
// compiled by ncgen), the block a map needs with its geometry and depths,
// the console lines and refusals, and hard copies line-identical to those
// made from the same grid as text.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "nc_support.h"
#include "miscli/strutil.h"
#include "qpl_support.h"
#include "track/io/ncgrid/nc_bathy.h"
#include "track/io/netcdf/nc_file.h"
#include "track/io/netcdf/nc_header.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = TRACK_SOURCE_DIR;

class NcBathy : public ::testing::Test {
protected:
    static void SetUpTestSuite() { grid_ = new track::BathyGrid; }
    static void TearDownTestSuite() { delete grid_; }
    static track::BathyGrid& grid() { return *grid_; }

    // The fixture compiled into the scratch folder under a short name.
    fs::path compile(const std::string& fixture, const char* kind) {
        const fs::path out = dir_.path() / (fixture + ".nc");
        nctest::ncgen_file(kSource / "tests/fixtures/nc" / (fixture + ".cdl"), out, kind);
        return out;
    }

    qpltest::ScratchDir dir_;

private:
    static track::BathyGrid* grid_;
};
track::BathyGrid* NcBathy::grid_ = nullptr;

struct Probe {
    int m, k;
    float depth;
};

struct LayoutCase {
    const char* fixture;
    const char* kind;  // ncgen's -k
    track::MapLimits map;
    int ni, nj;
    float lon0, lat0, dlon, dlat;
    std::vector<Probe> probes;
    const char* title;
};

// depth(m, k) = 100 k + 10 m in the small fixtures, south row first; the
// north-west cell is land 35 m high.
std::vector<Probe> small_probes() {
    return {{1, 1, 110.0f}, {4, 1, 140.0f}, {2, 2, 220.0f}, {3, 3, 330.0f}, {1, 4, -35.0f}, {4, 4, 440.0f}};
}

TEST_F(NcBathy, LayoutsInRealUse) {
    const track::MapLimits small{10.2f, 11.3f, 43.2f, 44.1f};
    auto etopo = small_probes();
    etopo[0].depth = 110.5f;                   // a real value, not rounded
    etopo.push_back({2, 2, 0.0f});             // _FillValue
    etopo.push_back({3, 3, 0.0f});             // NaN
    etopo.erase(etopo.begin() + 2, etopo.begin() + 4);
    const LayoutCase cases[] = {
        {"gebco2020", "nc4", small, 4, 4, 10.0f, 43.0f, 0.5f, 0.5f, small_probes(),
         "The GEBCO_2020 Grid - a continuous terrain model for oceans and land at 15 arc-second intervals"},
        {"gebco2020", "nc3", small, 4, 4, 10.0f, 43.0f, 0.5f, 0.5f, small_probes(), nullptr},
        {"gebco_1min", "nc3", small, 4, 4, 10.0f, 43.0f, 0.5f, 0.5f, small_probes(), "GEBCO One Minute Grid"},
        {"etopo2022", "nc4", small, 4, 4, 10.0f, 43.0f, 0.5f, 0.5f, etopo, nullptr},
        {"srtm15", "nc6", small, 4, 4, 10.0f, 43.0f, 0.5f, 0.5f, small_probes(), "SRTM15+V2.5.5"},
        {"srtm15", "nc5", small, 4, 4, 10.0f, 43.0f, 0.5f, 0.5f, small_probes(), nullptr},
        {"gmt_xy", "nc3", small, 4, 4, 10.0f, 43.0f, 0.5f, 0.5f, small_probes(), nullptr},
        // across the seam at 180 degrees; rows 2 to 4 of the file
        {"gmt_world_nc4", "nc4", {170.0f, 190.0f, -20.0f, 20.0f}, 2, 3, 165.0f, -30.0f, 30.0f, 30.0f,
         {{1, 1, 2012.0f}, {2, 1, 2001.0f}, {1, 3, 4012.0f}, {2, 3, 4001.0f}}, "Coarse world"},
        // packed depths, fill, missing and out-of-range cells, a 0..360 file
        // under a map across 0, Mercator-spaced latitudes resampled
        {"packed_mercator", "nc3", {-70.0f, 70.0f, 12.0f, 25.0f}, 5, 4, -120.0f, 10.0f, 60.0f, 8.0f,
         {{1, 1, 1500.0f}, {2, 1, 1600.0f}, {3, 1, 1100.0f}, {5, 1, 1300.0f},
          {5, 2, 0.0f}, {1, 2, 2500.0f}, {4, 3, 3200.0f}, {3, 3, 3100.0f},
          {1, 4, 0.0f}, {2, 4, 4600.0f}, {3, 4, 4100.0f}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " as " + c.kind);
        const fs::path file = compile(c.fixture, c.kind);
        miscli::Notes notes;
        auto b = track::open_nc_bathy(track::nc::File::open(file.string()), notes);
        const track::BathyWindow w = track::read_nc_block(b, c.map, grid(), notes);
        const std::string console = qpltest::note_lines(notes);
        EXPECT_EQ(w.ni, c.ni);
        EXPECT_EQ(w.nj, c.nj);
        EXPECT_FLOAT_EQ(w.lon0, c.lon0);
        EXPECT_FLOAT_EQ(w.lat0, c.lat0);
        EXPECT_FLOAT_EQ(w.dlon, c.dlon);
        EXPECT_FLOAT_EQ(w.dlat, c.dlat);
        for (const Probe& p : c.probes) EXPECT_EQ(grid().at(p.m, p.k), p.depth) << "cell " << p.m << "," << p.k;
        // One line: the title, echoed as the text grid's (80 columns).
        if (c.title) {
            EXPECT_EQ(console, " " + miscli::fixlen(c.title, 80) + "\n");
        }
        EXPECT_EQ(qpltest::count(console, "\n"), 1) << console;
    }
}

// What the console shows besides the title, and the one line of a file
// that cannot serve (nothing else is written then).
TEST_F(NcBathy, ConsoleLinesAndRefusals) {
    const std::string dims = "dimensions: lat = 3 ; lon = 4 ;\n";
    const std::string coords =
        "double lat(lat) ; lat:units = \"degrees_north\" ; double lon(lon) ; lon:units = \"degrees_east\" ;\n";
    const std::string coord_data = "lat = 1, 2, 3 ; lon = 1, 2, 3, 4 ;\n";
    const struct {
        const char* what;
        std::string cdl;  // empty: the bytes below instead
        std::string bytes;
        track::MapLimits map;
        std::string want;  // the console after the title line, or the error line
        bool fatal;
    } cases[] = {
        {"several grids: the usual name is taken and named",
         "netcdf a { " + dims + "variables: " + coords +
             "float tid(lat, lon) ; float z(lat, lon) ; :title = \"T\" ; data: " + coord_data + "}",
         "", {1.5f, 2.5f, 1.5f, 2.5f}, " Depths from variable z of F.nc (also there: tid)\n", false},
        {"the map partly outside", "netcdf a { " + dims + "variables: " + coords +
             "float z(lat, lon) ; :title = \"T\" ; data: " + coord_data + "}",
         "", {3.0f, 6.0f, 1.5f, 2.5f}, " The map lies partly outside the grid of F.nc\n", false},
        {"the map wholly outside", "netcdf a { " + dims + "variables: " + coords +
             "float z(lat, lon) ; :title = \"T\" ; data: " + coord_data + "}",
         "", {13.0f, 16.0f, 1.5f, 2.5f}, " The map lies wholly outside the grid of F.nc\n", false},
        {"no 2-D variable over coordinates",
         "netcdf a { dimensions: lat = 3 ; lon = 4 ; lon2 = 2 ; variables: " + coords +
             "float z(lat) ; float t(lon, lon2) ; data: " + coord_data + "}",
         "", {}, " No usable grid in F.nc: no 2-D variable over longitude and latitude coordinates", true},
        {"a projected grid in metres", "netcdf a { dimensions: x = 3 ; y = 2 ; variables: double x(x) ; "
                                        "x:units = \"m\" ; double y(y) ; y:units = \"m\" ; float z(y, x) ; }",
         "", {}, " No usable grid in F.nc: no 2-D variable over longitude and latitude coordinates", true},
        {"one latitude", "netcdf a { dimensions: lat = 1 ; lon = 4 ; variables: " + coords +
                              "float z(lat, lon) ; data: lat = 1 ; lon = 1, 2, 3, 4 ; }",
         "", {}, " No usable grid in F.nc: z has 1 latitudes (at least 2 are needed)", true},
        {"latitudes out of order", "netcdf a { " + dims + "variables: " + coords +
                                        "float z(lat, lon) ; data: lat = 1, 3, 2 ; lon = 1, 2, 3, 4 ; }",
         "", {},
         " No usable grid in F.nc: the latitudes of z (lat) are not all numbers in increasing or decreasing order",
         true},
        {"coordinates never written (fill values)", "netcdf a { " + dims + "variables: " + coords +
                                                         "float z(lat, lon) ; }",
         "", {}, " No usable grid in F.nc: the longitudes of z (lon) are not all numbers in increasing or decreasing order",
         true},
        {"a damaged file", "", std::string("CDF\x01\0\0\0\0\0\0\0\x0a\0\0\0\x05", 16) + "junk", {},
         " Cannot read F.nc: ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_.path() / "F.nc";
        if (!c.cdl.empty()) {
            nctest::ncgen(c.cdl, file);
        } else {
            qpltest::write_file(file, c.bytes);
        }
        fs::current_path(dir_.path());
        miscli::Notes notes;
        std::string fatal;
        try {
            auto b = track::open_nc_bathy(track::nc::File::open("F.nc"), notes);
            track::read_nc_block(b, c.map, grid(), notes);
        } catch (const miscli::Error& e) {
            fatal = e.line();
        }
        const std::string console = qpltest::note_lines(notes);
        if (c.fatal) {
            // The library's own reason follows a damaged file's name.
            if (c.cdl.empty()) {
                EXPECT_EQ(fatal.rfind(c.want, 0), 0u) << fatal;
                EXPECT_GT(fatal.size(), c.want.size());
            } else {
                EXPECT_EQ(fatal, c.want);
            }
            EXPECT_EQ(console, "");
        } else {
            EXPECT_EQ(fatal, "");
            EXPECT_EQ(console, " " + miscli::fixlen("T", 80) + "\n" + c.want);
        }
    }
}

TEST_F(NcBathy, TitleIsTheFileNameWhenThereIsNone) {
    compile("gmt_xy", "nc3");  // its title is empty
    fs::current_path(dir_.path());
    miscli::Notes notes;
    auto b = track::open_nc_bathy(track::nc::File::open("gmt_xy.nc"), notes);
    EXPECT_EQ(qpltest::note_lines(notes), " " + miscli::fixlen("gmt_xy.nc", 80) + "\n");
    EXPECT_EQ(b.title, miscli::fixlen("gmt_xy.nc", 80));
}

// The same grid as text and as netCDF (32-bit values, equal coordinates)
// gives the same console and a line-identical hard copy: the kept hard
// copies of the sample and golden missions, each from two layouts.
TEST(NcBathyExact, HardCopiesAsFromTheTextGrid) {
    const struct {
        const char* name;
        const char* folder;   // holds the science file, the text grid and the answers
        const char* sci, *bathy, *answers;
    } missions[] = {
        {"sample", "data", "sample.SCI", "sample.bathy", "sample.answers"},
        {"landscape", "tests/fixtures/golden/landscape", "mission.SCI", "mission.bathy", "answers"},
        {"meridian", "tests/fixtures/golden/meridian", "mission.SCI", "mission.bathy", "answers"},
        {"narrow", "tests/fixtures/golden/narrow", "mission.SCI", "mission.bathy", "answers"},
    };
    const struct {
        const char* what;
        nctest::Layout layout;
    } layouts[] = {
        {"classic, depths, north first", {false, false, false}},
        {"netCDF-4, heights, south first", {true, true, true}},
    };
    for (const auto& m : missions) {
        const fs::path src = kSource / m.folder;
        const auto text = nctest::parse_text_grid(src / m.bathy);
        ASSERT_GT(text.nx, 1) << m.name;
        // The answers with the grid's name replaced; the science file sits
        // in the working folder under its own name.
        auto answers = qpltest::lines(qpltest::read_file(src / m.answers));
        ASSERT_GE(answers.size(), 2u);
        answers[0] = m.sci;
        auto run = [&](const fs::path& work, const std::string& grid_name, std::string& console) {
            answers[1] = grid_name;
            std::string a;
            for (const auto& line : answers) a += line + "\n";
            qpltest::write_file(work / "answers", a);
            const std::string cmd = "cd '" + work.string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY "' < answers > log.txt 2>&1";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
            console = qpltest::read_file(work / "log.txt");
            return qpltest::lines(qpltest::read_file(work / "OUT01.EPS"));
        };
        const auto want = qpltest::lines(qpltest::read_file(kSource / "tests/golden" / (std::string(m.name) + ".EPS")));
        ASSERT_FALSE(want.empty());

        qpltest::ScratchDir text_dir;
        fs::copy(src / m.sci, text_dir.path() / m.sci);
        fs::copy(src / m.bathy, text_dir.path() / m.bathy);
        std::string text_console;
        EXPECT_EQ(run(text_dir.path(), m.bathy, text_console), want) << m.name << " from the text grid";

        for (const auto& l : layouts) {
            SCOPED_TRACE(std::string(m.name) + ", " + l.what);
            qpltest::ScratchDir work;
            fs::copy(src / m.sci, work.path() / m.sci);
            nctest::write_nc(text, work.path() / "grid.nc", l.layout);
            std::string console;
            const auto got = run(work.path(), "grid.nc", console);
            EXPECT_EQ(console, text_console);
            const std::size_t n = std::min(got.size(), want.size());
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], want[i]) << "first difference at line " << i + 1;
            EXPECT_EQ(got.size(), want.size());
        }
    }
}

// A classic header is walked before the library opens the file: damaged
// counts and names are refused with one line. The three files kept here
// made the library allocate gigabytes or crash when it opened them.
TEST_F(NcBathy, DamagedClassicHeadersRefusedBeforeTheLibrary) {
    const fs::path kept = kSource / "tests/fixtures/nc";
    const std::string good = [&] {
        const fs::path f = compile("gmt_xy", "nc3");
        return qpltest::read_file(f);
    }();
    ASSERT_GT(good.size(), 100u);
    auto with = [&](std::size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
        const char* fault;  // nullptr: the walk passes
    } cases[] = {
        {"an intact classic file", good, nullptr},
        {"not classic at all (left to the library)", "\x89HDF\r\n\x1a\n", nullptr},
        {"too short for the record count", "CDF\x01\0\0", "the header ends early"},
        {"dimension count beyond the bytes", with(8, std::string("\0\0\0\x0a\x7f\0\0\0", 8)),
         "more items are counted than there are bytes"},
        {"a name longer than any", with(16, std::string("\x7f\0\0\0", 4)), "a dimension name of length 2130706432"},
        {"no dimension list where one is due", with(8, std::string("\0\0\0\x0b", 4)),
         "no dimension list where one is due"},
        {"cut inside the header", good.substr(0, 60), "more items are counted than there are bytes"},
        {"attribute gigabytes long", qpltest::read_file(kept / "huge_attribute_length.nc"),
         "a dimension name of length 1080191335"},
        {"CDF-5 counting 3 billion dimensions", qpltest::read_file(kept / "cdf5_dimension_count.nc"),
         "more items are counted than there are bytes"},
        {"variable count beyond the bytes", qpltest::read_file(kept / "classic_variable_count.nc"),
         "more items are counted than there are bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        track::nc::MemorySource src({reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()});
        const auto fault = track::nc::classic_header_fault(src);
        if (c.fault) {
            EXPECT_EQ(fault.value_or("<passed>"), c.fault);
            // From the file as in a run: one line, naming it.
            qpltest::write_file(dir_.path() / "D.nc", c.bytes);
            fs::current_path(dir_.path());
            miscli::Notes notes;
            EXPECT_EQ(qpltest::fatal_line([&] { track::open_nc_bathy(std::string("D.nc"), notes); }),
                      std::string(" Cannot read D.nc: damaged netCDF header (") + c.fault + ")");
        } else {
            EXPECT_FALSE(fault.has_value()) << *fault;
        }
    }
}

// Through the program's dialogue: a file that cannot serve ends the run
// with one line and status 1, nothing after the last prompt. Of the
// damaged netCDF-4 files kept here one crashes the HDF5 library inside and
// one makes it loop (stopped after seconds of processor time); the program
// reads netCDF grids in a child process and reports either as one line.
TEST(NcBathyRun, RefusalsEndTheRunWithOneLine) {
    const fs::path kept = kSource / "tests/fixtures/nc";
    const struct {
        const char* what;
        std::string cdl;
        fs::path copy;       // a kept file instead
        std::string bytes;   // or these bytes
        std::string line;    // the last line; a prefix when it ends in ": " or "this file"
    } cases[] = {
        {"no grid", "netcdf a { dimensions: t = 2 ; variables: float t(t) ; }", {}, {},
         " No usable grid in G.nc: no 2-D variable over longitude and latitude coordinates"},
        {"damaged classic header", {}, kept / "cdf5_dimension_count.nc", {},
         " Cannot read G.nc: damaged netCDF header (more items are counted than there are bytes)"},
        {"HDF5 crashing inside", {}, kept / "hdf5_damaged_heap.nc", {},
         // the signal in a plain build; a sanitizer build stops the child itself
         " Cannot read G.nc: the netCDF library failed on this file"},
        {"HDF5 looping for ever inside", {}, kept / "hdf5_endless_heap.nc", {},
         " Cannot read G.nc: the netCDF library did not finish reading this file in its time"},
        {"HDF5 signature, then nothing of it", {}, {}, std::string("\x89HDF\r\n\x1a\n", 8) + "not really",
         " Cannot read G.nc: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qpltest::ScratchDir work;
        fs::copy(kSource / "data/sample.SCI", work.path() / "sample.SCI");
        if (!c.cdl.empty()) {
            nctest::ncgen(c.cdl, work.path() / "G.nc");
        } else if (!c.copy.empty()) {
            fs::copy(c.copy, work.path() / "G.nc");
        } else {
            qpltest::write_file(work.path() / "G.nc", c.bytes);
        }
        qpltest::write_file(work.path() / "answers", "sample.SCI\nG.nc\n1 150\n2.0\n0\n5\nH\n");
        const std::string cmd = "cd '" + work.path().string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY "' < answers > log.txt 2>/dev/null";
        const int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 1);
        const auto lines = qpltest::lines(qpltest::read_file(work.path() / "log.txt"));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[lines.size() - 2].find("Give number of velocity vectors per dive label"), std::string::npos)
            << "something was written between the last prompt and the refusal";
        const std::string& last = lines.back();
        if (c.line.ends_with(": ")) {
            EXPECT_EQ(last.rfind(c.line, 0), 0u) << last;
            EXPECT_GT(last.size(), c.line.size());
        } else if (c.line.ends_with("this file")) {
            EXPECT_EQ(last.rfind(c.line, 0), 0u) << last;
        } else {
            EXPECT_EQ(last, c.line);
        }
        EXPECT_FALSE(fs::exists(work.path() / "OUT01.EPS"));
    }
}

// From the command line: the EPS is the hard copy the dialogue makes from
// the text grid, the name is used whole (a folder path longer than the
// dialogue's 40 characters), and a refusal is one line with status 1.
TEST(NcBathyCommandLine, MapFromANetcdfGrid) {
    qpltest::ScratchDir work;
    const fs::path deep = work.path() / "a folder with a rather long name" / "grids";
    fs::create_directories(deep);
    fs::copy(kSource / "data/sample.SCI", work.path() / "sample.SCI");
    nctest::write_nc(nctest::parse_text_grid(kSource / "data/sample.bathy"), deep / "sample grid.nc",
                     {true, true, true});
    const std::string grid = (deep / "sample grid.nc").string();
    ASSERT_GT(grid.size(), 40u);
    const std::string run = "cd '" + work.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY
                            "' --dives 1,150 -o map.eps sample.SCI '" + grid + "' > log.txt 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << qpltest::read_file(work.path() / "log.txt");
    EXPECT_EQ(qpltest::read_file(work.path() / "map.eps"), qpltest::read_file(kSource / "tests/golden/sample.EPS"));
    EXPECT_EQ(qpltest::read_file(work.path() / "log.txt"),
              "track: Sample shelf, slope and seamount: depths in metres on a 0.01 degree grid\n");

    nctest::ncgen("netcdf a { dimensions: t = 2 ; variables: float t(t) ; }", work.path() / "none.nc");
    const std::string refused = "cd '" + work.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY
                                "' -o map2.eps sample.SCI none.nc > log2.txt 2>&1";
    const int rc = std::system(refused.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_EQ(qpltest::read_file(work.path() / "log2.txt"),
              "track: No usable grid in none.nc: no 2-D variable over longitude and latitude coordinates\n");
    EXPECT_FALSE(fs::exists(work.path() / "map2.eps"));
}

}  // namespace
