// Glider missions in netCDF: Seaglider per-dive files and IOOS glider DAC
// profile files into the per-dive table, from folders and single files,
// with the messages for what cannot be read. Fixtures are CDL text under
// tests/fixtures/glider, compiled by ncgen as the tests run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qpl_support.h"
#include "read_outcome.h"
#include "track/model/epoch_days.h"
#include "track/io/glider/glider_mission.h"

namespace {

namespace fs = std::filesystem;
using track::DiveTable;
using track::glider::Profile;

const fs::path kFixtures = fs::path(TRACK_SOURCE_DIR) / "tests/fixtures/glider";

// Compiles CDL text into a netCDF file (classic unless kind says otherwise).
void ncgen_text(const std::string& cdl, const fs::path& out, const char* kind = "nc3") {
    const fs::path src = out.string() + ".cdl";
    qpltest::write_file(src, cdl);
    const std::string cmd =
        std::string("ncgen -k ") + kind + " -o '" + out.string() + "' '" + src.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cdl;
    fs::remove(src);
}

using qpltest::capture;
using qpltest::compile_folder;
using qpltest::Outcome;

const double kNoTime = std::numeric_limits<double>::quiet_NaN();

struct Entry {
    int dive;
    float t1, lon1, lat1, t2, lon2, lat2, u, v;
    int flag;
    double start_time, end_time;  // seconds since 1970, kNoTime where unknown
};

// Equal seconds, or both unknown.
void expect_seconds(double got, double want, const char* what) {
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << what << " " << got;
    else
        EXPECT_EQ(got, want) << what;
}

void expect_entry(const DiveTable& t, const Entry& e) {
    const auto i = static_cast<std::size_t>(e.dive - 1);
    SCOPED_TRACE("dive " + std::to_string(e.dive));
    EXPECT_FLOAT_EQ(t.t1[i], e.t1);
    EXPECT_FLOAT_EQ(t.lon1[i], e.lon1);
    EXPECT_FLOAT_EQ(t.lat1[i], e.lat1);
    EXPECT_FLOAT_EQ(t.t2[i], e.t2);
    EXPECT_FLOAT_EQ(t.lon2[i], e.lon2);
    EXPECT_FLOAT_EQ(t.lat2[i], e.lat2);
    EXPECT_FLOAT_EQ(t.u[i], e.u);
    EXPECT_FLOAT_EQ(t.v[i], e.v);
    EXPECT_EQ(t.flag[i], e.flag);
    expect_seconds(t.start_time[i], e.start_time, "start time");
    expect_seconds(t.end_time[i], e.end_time, "end time");
}

// A missing record: every field at its reset value.
void expect_missing(const DiveTable& t, int dive) {
    expect_entry(t, {dive, -9.99f, -999.0f, -99.9f, -9.99f, -999.0f, -99.9f, -99.9f, -99.9f, 9, kNoTime, kNoTime});
}

// ---------------------------------------------------------------- times

TEST(DayOfYear, SecondsSince1970BecomeDecimalDaysOfTheirOwnYear) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double seconds;
        float day;
    } cases[] = {
        {"the epoch itself", 0.0, 1.0f},
        {"noon of the second day", 1.5 * 86400.0, 2.5f},
        {"the last day before the epoch", -86400.0, 365.0f},
        {"31 December of a leap year", 1735603200.0, 366.0f},
        {"the next midnight starts day 1 again", 1735689600.0, 1.0f},
        {"29 February 2000 at noon", 951825600.0, 60.5f},
        {"20 July 2025, a quarter past", 1752969600.0 + 900.0, 201.0104167f},
        {"year 1 starts at day 1", -62135596800.0, 1.0f},
        {"the last second of year 9999", 253402300799.0, 365.99999f},
        {"past year 9999", 253402300800.0, track::kMissingTime},
        {"before year 1", -62135596801.0, track::kMissingTime},
        {"not a number", nan, track::kMissingTime},
        {"infinite", inf, track::kMissingTime},
        {"netCDF's default fill", 9.969209968386869e36, track::kMissingTime},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(track::day_of_year(c.seconds), c.day) << c.what;
}

// ---------------------------------------------------------------- folders

class GliderFiles : public ::testing::Test {
protected:
    qpltest::ScratchDir dir;
    DiveTable t{};
};

TEST_F(GliderFiles, SeagliderFolderFillsEntriesByDiveNumber) {
    compile_folder(kFixtures / "seaglider", "mission");
    // What a mission folder holds besides: logs, and one damaged dive file.
    qpltest::write_file("mission/p6640001.log", "version: 66.12\n");
    qpltest::write_file("mission/p6640006.nc", "not netCDF at all\n");
    qpltest::write_file("mission/._p6640001.nc", "a hidden companion file\n");
    const Outcome o = capture([&](miscli::Notes& notes) { track::glider::read_folder("mission", t, notes); });
    EXPECT_EQ(o.fatal, "");
    EXPECT_EQ(o.out, " Cannot read mission/p6640006.nc: NetCDF: Unknown file format; skipped\n"
                     " warning: dive 3 is absent from the folder mission\n");

    EXPECT_EQ(t.ndive, 5);  // the highest dive number, though dive 3 and 6 are not there
    // The full times are GPS fixes 1 and 2 as the file gives them.
    expect_entry(t, {1, 201.0f, 10.8f, 43.5f, 201.125f, 10.85f, 43.55f, 5.0f, -10.0f, 0, 1752969600,
                     1752980400});
    // QC 4: the current is there but flagged.
    expect_entry(t, {2, 201.131944f, 10.851f, 43.551f, 201.256944f, 10.9f, 43.6f, 2.0f, 3.0f, 9,
                     1752981000, 1752991800});
    expect_missing(t, 3);
    // No dive_number attribute (the name gives 4); its end fix is NaN
    // but its time is kept; QC 2, probably good, is usable.
    expect_entry(t, {4, 201.388889f, 10.951f, 43.651f, 201.513889f, -999.0f, -99.9f, 4.0f, -6.0f, 0,
                     1753003200, 1753014000});
    // Fill values: a missing current with flag 0, for the gap filling.
    expect_entry(t, {5, 201.520833f, 11.001f, 43.701f, 201.645833f, 11.05f, 43.75f, -99.9f, -99.9f, 0,
                     1753014600, 1753025400});
    expect_missing(t, 6);
}

// The dive numbers a Seaglider folder lacks, up to its highest, said in
// one line: runs joined, the list cut after ten runs.
TEST(GliderFolder, AbsentDivesAreListed) {
    const struct {
        std::vector<long long> numbers;
        std::string line;
    } cases[] = {
        {{1, 2, 3}, ""},
        {{3, 1, 2, 2}, ""},
        {{}, ""},
        {{1, 2, 4}, " warning: dive 3 is absent from the folder m"},
        {{5}, " warning: dives 1-4 are absent from the folder m"},
        {{1, 3, 4, 8, 10}, " warning: dives 2, 5-7, 9 are absent from the folder m"},
        // Numbers the table cannot hold are no dives of it.
        {{-4, 0, 2, 3001}, " warning: dive 1 is absent from the folder m"},
        {{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 25},
         " warning: dives 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 and 3 more are absent from the folder m"},
    };
    for (const auto& c : cases) {
        const std::optional<miscli::Note> note = track::glider::absent_dives(c.numbers, "m");
        EXPECT_EQ(note ? miscli::note_line(*note) : "", c.line) << c.line;
    }
}

TEST_F(GliderFiles, NgdacFolderJoinsProfilesOfOneSegmentIntoADive) {
    compile_folder(kFixtures / "ngdac", "deployment");
    qpltest::write_file("deployment/README.txt", "an NGDAC deployment\n");
    const Outcome o = capture([&](miscli::Notes& notes) { track::glider::read_folder("deployment", t, notes); });
    EXPECT_EQ(o.fatal, "");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(t.ndive, 3);
    // Down and up cast: start of the one, end of the other, times too.
    expect_entry(t, {1, 201.0f, 11.0f, 43.0f, 201.027778f, 11.04f, 43.04f, 10.0f, 5.0f, 0, 1752969600,
                     1752972000});
    // The first sample has no latitude and the last no time: the first and
    // last valid fixes are the ones inside; fill values for the current.
    expect_entry(t, {2, 201.048611f, 11.06f, 43.06f, 201.0625f, 11.08f, 43.08f, -99.9f, -99.9f, 0,
                     1752973800, 1752975000});
    // v_qc 4: bad.
    expect_entry(t, {3, 201.083333f, 11.1f, 43.1f, 201.111111f, 11.14f, 43.14f, 1.0f, 2.0f, 9,
                     1752976800, 1752979200});
    expect_missing(t, 4);
}

TEST_F(GliderFiles, FolderFailures) {
    fs::create_directories("empty");
    fs::create_directories("damaged");
    qpltest::write_file("damaged/p6640001.nc", "");
    qpltest::write_file("damaged/notes.txt", "no data here\n");
    compile_folder(kFixtures / "seaglider", "twice");
    fs::copy("twice/p6640001.nc", "twice/p6640009.nc");  // says dive_number 1 inside

    struct Case {
        const char* folder;
        const char* out;
        const char* fatal;
    } cases[] = {
        {"empty", "", " No Seaglider dive file or IOOS glider profile file to read in empty"},
        {"damaged", " Cannot read damaged/p6640001.nc: NetCDF: Unknown file format; skipped\n",
         " No Seaglider dive file or IOOS glider profile file to read in damaged"},
        {"twice",
         " Cannot read twice/p6640009.nc: dive 1 is also in twice/p6640001.nc; skipped\n"
         " warning: dive 3 is absent from the folder twice\n",
         ""},
        {"absent", "", " Cannot read absent: No such file or directory"},
    };
    for (const auto& c : cases) {
        const Outcome o = capture([&](miscli::Notes& notes) { track::glider::read_folder(c.folder, t, notes); });
        EXPECT_EQ(o.out, c.out) << c.folder;
        EXPECT_EQ(o.fatal, c.fatal) << c.folder;
    }
    EXPECT_EQ(t.ndive, 5);  // "twice" is drawn without its copy
}

// Files on which the HDF5 library itself fails: it frees a pointer it
// never allocated on one (a plain build gets the library's own refusal, a
// sanitizer build stops the child) and reads for ever on the other. Each
// is read in a child process; the loop is stopped when the child's
// processor time is spent (about a second here instead of the program's
// five, to keep the test short).
TEST_F(GliderFiles, FilesTheNetcdfLibraryFailsOnAreOneLineEach) {
    const fs::path src = TRACK_SOURCE_DIR;
    const struct {
        fs::path kept;
        const char* name;
        std::string line;  // a prefix when it ends in ": " or "this file"
    } bad[] = {
        {src / "fuzz/known/hdf5_free_of_a_foreign_pointer.nc", "mission/p6640003.nc",
         " Cannot read mission/p6640003.nc: "},
        {src / "fuzz/known/hdf5_endless_attribute_read.nc", "mission/p6640006.nc",
         " Cannot read mission/p6640006.nc: the netCDF library did not finish reading this file "
         "in its time"},
    };
    auto expect_line = [](const std::string& got, const std::string& want) {
        if (want.ends_with(": ") || want.ends_with("this file")) {
            EXPECT_EQ(got.rfind(want, 0), 0u) << got;
            EXPECT_GT(got.size(), want.size()) << got;
        } else {
            EXPECT_EQ(got, want);
        }
    };
    compile_folder(kFixtures / "seaglider", "mission");
    for (const auto& b : bad) fs::copy(b.kept, b.name);
    ::alarm(120);  // a guard only: a hang fails the test instead of stalling it

    // The folder: one line per bad file, the rest drawn, the bad dives
    // missing (and said: dive 6 is past the highest read).
    const Outcome o = capture([&](miscli::Notes& notes) { track::glider::read_folder("mission", t, notes, 0.5); });
    EXPECT_EQ(o.fatal, "");
    auto lines = qpltest::lines(o.out);
    ASSERT_EQ(lines.size(), std::size(bad) + 1) << o.out;
    EXPECT_EQ(lines.back(), " warning: dive 3 is absent from the folder mission");
    lines.pop_back();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(bad[k].name);
        ASSERT_TRUE(lines[k].ends_with("; skipped")) << lines[k];
        expect_line(lines[k].substr(0, lines[k].size() - 9), bad[k].line);
    }
    EXPECT_EQ(t.ndive, 5);
    expect_entry(t, {1, 201.0f, 10.8f, 43.5f, 201.125f, 10.85f, 43.55f, 5.0f, -10.0f, 0, 1752969600,
                     1752980400});
    expect_missing(t, 3);
    expect_entry(t, {5, 201.520833f, 11.001f, 43.701f, 201.645833f, 11.05f, 43.75f, -99.9f, -99.9f, 0,
                     1753014600, 1753025400});

    // Each on its own: the one line is the end.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        const Outcome one = capture([&](miscli::Notes&) { track::glider::read_file(b.name, t, 0.5); });
        EXPECT_EQ(one.out, "");
        expect_line(one.fatal, b.line);
    }
    ::alarm(0);
}

// ---------------------------------------------------------------- single files

// A dive file without its eastward current, and with it.
const std::string kSeagliderHeadWithoutEast = R"(netcdf d {
dimensions:
	gps_info = 3 ;
variables:
	double log_gps_time(gps_info) ;
	double log_gps_lat(gps_info) ;
	double log_gps_lon(gps_info) ;
	double depth_avg_curr_north ;
)";
const std::string kSeagliderDataWithoutEast = R"(data:
 log_gps_time = 1752966000, 1752969600, 1752980400 ;
 log_gps_lat = 43.5, 43.5, 43.55 ;
 log_gps_lon = 10.8, 10.8, 10.85 ;
 depth_avg_curr_north = -0.1 ;
)";
const std::string kSeagliderHead = kSeagliderHeadWithoutEast + "\tdouble depth_avg_curr_east ;\n";
const std::string kSeagliderData = kSeagliderDataWithoutEast + " depth_avg_curr_east = 0.05 ;\n";

const char* const kNgdacHead = R"(netcdf n {
dimensions:
	time = 2 ;
	two = 2 ;
variables:
	double time(time) ;
	double lat(time) ;
	double lon(time) ;
	double time_uv ;
	double u ;
	double v ;
		:format_version = "IOOS_Glider_NetCDF_v3.0.nc" ;
)";
const char* const kNgdacData = R"(data:
 time = 1752969600, 1752970200 ;
 lat = 43.0, 43.01 ;
 lon = 11.0, 11.01 ;
 time_uv = 1752970200 ;
 u = 0.1 ;
 v = 0.05 ;
)";

// netCDF-4 files are read by a reader process, and a program that already
// runs a second thread may not fork one: that is a failure of the system,
// not of any file, so the folder read ends with its line instead of
// reporting every file "skipped" and then finding nothing to read.
TEST_F(GliderFiles, ASystemFailureEndsAFolderReadInsteadOfSkippingItsFiles) {
    fs::create_directories("mission");
    for (const auto& e : fs::directory_iterator(kFixtures / "seaglider")) {
        const std::string cmd = "ncgen -k nc4 -o 'mission/" + e.path().stem().string() + ".nc' '" +
                                e.path().string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << e.path();
    }
    // A fresh process runs the case, so that no reader of another case is
    // there to serve it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] { std::this_thread::sleep_for(std::chrono::hours(1)); }).detach();
            const Outcome o = capture([&](miscli::Notes& notes) { track::glider::read_folder("mission", t, notes); });
            std::fprintf(stderr, "[%s|%s]", o.fatal.c_str(), o.out.c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^\\[ Cannot start a reader process for mission/p6640001\\.nc: the program already runs 2 threads\\|\\]$");
}

TEST_F(GliderFiles, SingleFileIsAMissionOfOneDive) {
    compile_folder(kFixtures / "seaglider", "sg");
    compile_folder(kFixtures / "ngdac", "ng");
    track::glider::read_file("sg/p6640004.nc", t);
    EXPECT_EQ(t.ndive, 4);
    for (int d = 1; d <= 3; ++d) expect_missing(t, d);
    expect_entry(t, {4, 201.388889f, 10.951f, 43.651f, 201.513889f, -999.0f, -99.9f, 4.0f, -6.0f, 0,
                     1753003200, 1753014000});

    track::glider::read_file("ng/unit_101-20250720T020000.nc", t);
    EXPECT_EQ(t.ndive, 1);
    expect_entry(t, {1, 201.083333f, 11.1f, 43.1f, 201.097222f, 11.12f, 43.12f, 1.0f, 2.0f, 9, 1752976800,
                     1752978000});

    // The same bytes from memory, the name standing in for the file's.
    const std::string bytes = qpltest::read_file("sg/p6640002.nc");
    track::glider::read_memory(
        "p6640002.nc", {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, t);
    EXPECT_EQ(t.ndive, 2);
    EXPECT_EQ(t.flag[1], 9);
}

TEST_F(GliderFiles, FileWithoutWhatTheTableNeedsIsOneLine) {
    const std::string sg_data = kSeagliderData;
    const std::string ng_data = kNgdacData;
    struct Case {
        const char* what;
        std::string name;
        std::string cdl;
        std::string fatal;  // after " Cannot read <name>"
    } cases[] = {
        {"no current", "p6640001.nc",
         R"(netcdf d { dimensions: gps_info = 3 ; variables: double log_gps_time(gps_info) ;
            data: log_gps_time = 1, 2, 3 ; })",
         ": no variable log_gps_lat"},
        {"two fixes only", "p6640001.nc",
         "netcdf d { dimensions: two = 2 ; variables: double log_gps_time(two) ; data: "
         "log_gps_time = 1, 2 ; }",
         ": log_gps_time does not hold 3 values"},
        {"no dive number anywhere", "dive.nc", std::string(kSeagliderHead) + sg_data + "}",
         ": no dive_number and no dive number at the end of the file name"},
        {"dive number 0", "p6640000.nc", std::string(kSeagliderHead) + sg_data + "}",
         ": dive number 0 is below 1"},
        {"a dive number with a fraction", "p6640001.nc",
         std::string(kSeagliderHead) + ":dive_number = 2.5 ;\n" + sg_data + "}",
         ": dive_number is not a whole number"},
        {"text where a number is due", "p6640001.nc",
         R"(netcdf d { dimensions: gps_info = 3 ; variables: char log_gps_time(gps_info) ;
            double log_gps_lat(gps_info) ; double log_gps_lon(gps_info) ;
            data: log_gps_time = "abc" ; })",
         " (log_gps_time): NetCDF: Attempt to convert between text & numbers"},
        {"neither kind", "grid.nc",
         "netcdf g { dimensions: x = 2 ; variables: float z(x) ; data: z = 1, 2 ; }",
         ": neither a Seaglider dive file, an IOOS glider profile file nor an OG1 file"},
        {"profile without u", "profile.nc",
         R"(netcdf n { dimensions: time = 1 ; variables: double time(time), lat(time), lon(time), time_uv ;
            data: time = 1 ; lat = 1 ; lon = 1 ; time_uv = 1 ; })",
         ": no variable u"},
        {"positions not along time", "profile.nc",
         R"(netcdf n { dimensions: time = 2 ; one = 1 ; variables: double time(time), lat(one), lon(time), time_uv ;
            data: time = 1, 2 ; lat = 1 ; lon = 1, 2 ; time_uv = 1 ; })",
         ": lat does not run along time"},
        {"a current per sample", "profile.nc",
         R"(netcdf n { dimensions: time = 2 ; variables: double time(time), lat(time), lon(time), time_uv, u(time) ;
            data: time = 1, 2 ; lat = 1, 2 ; lon = 1, 2 ; time_uv = 1 ; u = 1, 2 ; })",
         ": u holds 2 values, not one"},
    };
    for (const auto& c : cases) {
        ncgen_text(c.cdl, c.name);
        const Outcome o = capture([&](miscli::Notes&) { track::glider::read_file(c.name, t); });
        EXPECT_EQ(o.fatal, " Cannot read " + c.name + c.fatal) << c.what;
        EXPECT_EQ(o.out, "") << c.what;
        fs::remove(c.name);
    }

    // Above the table's capacity: the mission's limit in a user's words.
    ncgen_text(std::string(kSeagliderHead) + ":dive_number = 3001 ;\n" + sg_data + "}",
               "p6643001.nc");
    EXPECT_EQ(capture([&](miscli::Notes&) { track::glider::read_file("p6643001.nc", t); }).fatal,
              " More than 3000 dives in p6643001.nc");
    ncgen_text(std::string(kSeagliderHead) + ":dive_number = 3000 ;\n" + sg_data + "}",
               "p6643000.nc");
    EXPECT_EQ(capture([&](miscli::Notes&) { track::glider::read_file("p6643000.nc", t); }).fatal, "");
    EXPECT_EQ(t.ndive, 3000);
    EXPECT_FLOAT_EQ(t.u[2999], 5.0f);

    // Version 3 of the profile format, and a netCDF-4 file: read by the
    // reader process, whose reply carries the full times too.
    ncgen_text(std::string(kNgdacHead) + ng_data + "}", "v3.nc", "nc4");
    track::glider::read_file("v3.nc", t);
    expect_entry(t, {1, 201.0f, 11.0f, 43.0f, 201.006944f, 11.01f, 43.01f, 10.0f, 5.0f, 0, 1752969600,
                     1752970200});
}

TEST_F(GliderFiles, QualityFlagsOfTheCurrentAndOfTheFixes) {
    // Seaglider QC as a character: 3 and 4 are bad; anything else keeps the
    // current usable (missing values are then filled from neighbours).
    const std::string sg_data = kSeagliderData;
    const struct {
        const char* decl;
        const char* value;
        int flag;
    } sg[] = {
        {"char depth_avg_curr_qc ;", "depth_avg_curr_qc = \"1\" ;", 0},
        {"char depth_avg_curr_qc ;", "depth_avg_curr_qc = \"2\" ;", 0},
        {"char depth_avg_curr_qc ;", "depth_avg_curr_qc = \"3\" ;", 9},
        {"char depth_avg_curr_qc ;", "depth_avg_curr_qc = \"4\" ;", 9},
        {"char depth_avg_curr_qc ;", "depth_avg_curr_qc = \"9\" ;", 0},
        {"int depth_avg_curr_qc ;", "depth_avg_curr_qc = 4 ;", 9},
        {"string depth_avg_curr_qc ;", "depth_avg_curr_qc = \"4\" ;", 9},
        {"", "", 0},  // no QC at all
    };
    for (const auto& c : sg) {
        const bool nc4 = std::string(c.decl).rfind("string", 0) == 0;
        ncgen_text(
            std::string(kSeagliderHead) + "\t" + c.decl + "\n" + sg_data + " " + c.value + "\n}",
            "p6640007.nc", nc4 ? "nc4" : "nc3");
        track::glider::read_file("p6640007.nc", t);
        EXPECT_EQ(t.flag[6], c.flag) << c.decl << " " << c.value;
        EXPECT_FLOAT_EQ(t.u[6], 5.0f);
        fs::remove("p6640007.nc");
    }

    // Profile files: either component's QC; fixes whose QC rules them out.
    const struct {
        const char* what;
        const char* extra_decl;
        const char* extra_data;
        int flag;
        float lat1, lat2;
    } ng[] = {
        {"no QC", "", "", 0, 43.0f, 43.01f},
        {"u probably good", "byte u_qc ;", "u_qc = 2 ;", 0, 43.0f, 43.01f},
        {"u bad but correctable", "byte u_qc ;", "u_qc = 3 ;", 9, 43.0f, 43.01f},
        {"v bad", "byte v_qc ;", "v_qc = 4 ;", 9, 43.0f, 43.01f},
        {"u interpolated", "byte u_qc ;", "u_qc = 8 ;", 0, 43.0f, 43.01f},
        {"first latitude bad", "byte lat_qc(time) ;", "lat_qc = 4, 1 ;", 0, 43.01f, 43.01f},
        {"last time missing", "byte time_qc(time) ;", "time_qc = 1, 9 ;", 0, 43.0f, 43.0f},
        {"no valid fix", "byte lon_qc(time) ;", "lon_qc = 4, 3 ;", 0, -99.9f, -99.9f},
    };
    for (const auto& c : ng) {
        ncgen_text(
            std::string(kNgdacHead) + c.extra_decl + "\n" + kNgdacData + c.extra_data + "\n}",
            "profile.nc");
        track::glider::read_file("profile.nc", t);
        EXPECT_EQ(t.flag[0], c.flag) << c.what;
        EXPECT_FLOAT_EQ(t.lat1[0], c.lat1) << c.what;
        EXPECT_FLOAT_EQ(t.lat2[0], c.lat2) << c.what;
        fs::remove("profile.nc");
    }
}

// ---------------------------------------------------------------- decoding of stored values

// Dives 1 and 5 with their currents packed in 16 bits (scale_factor and
// add_offset, one of them with fill values): the same tables, to the bit.
TEST_F(GliderFiles, PackedCurrentsGiveTheTableOfTheUnpackedFile) {
    compile_folder(kFixtures / "seaglider", "plain");
    compile_folder(kFixtures / "packed", "packed");
    for (const char* name : {"p6640001.nc", "p6640005.nc"}) {
        SCOPED_TRACE(name);
        auto packed = std::make_unique<DiveTable>();
        track::glider::read_file(fs::path("plain") / name, t);
        track::glider::read_file(fs::path("packed") / name, *packed);
        EXPECT_EQ(packed->ndive, t.ndive);
        using Field = std::array<float, track::MXPR> DiveTable::*;
        for (Field f : {&DiveTable::t1, &DiveTable::lon1, &DiveTable::lat1, &DiveTable::t2, &DiveTable::lon2,
                        &DiveTable::lat2, &DiveTable::u, &DiveTable::v})
            EXPECT_EQ((*packed).*f, t.*f);
        EXPECT_EQ(packed->flag, t.flag);
    }
    EXPECT_EQ(t.u[4], -99.9f);  // the filled one
}

// What a variable's attributes make of its stored values: the valid range
// (in stored or unpacked units), every missing value, the type's default
// fill, _Unsigned, packing; shown on a dive's eastward current.
TEST_F(GliderFiles, StoredCurrentDecodedByItsAttributes) {
    const std::string east = "\tdouble depth_avg_curr_east ;\n\t\tdepth_avg_curr_east:";
    const std::string packed =
        "\tshort depth_avg_curr_east ;\n\t\tdepth_avg_curr_east:scale_factor = 0.001 ;\n\t\tdepth_avg_curr_east:";
    // Stored as `type`, packed by `scale`: each type's default fill, taken
    // for a value, would be a current below 100 m/s, one the reader keeps.
    const auto packed_as = [](const char* type, const char* scale) {
        return "\t" + std::string(type) + " depth_avg_curr_east ;\n\t\tdepth_avg_curr_east:scale_factor = " + scale +
               " ;\n\t\tdepth_avg_curr_east:units = \"m/s\" ;";
    };
    const struct {
        const char* what;
        std::string decl;
        const char* stored;
        float u;
        const char* kind = "nc3";  // ncgen's -k
    } cases[] = {
        {"inside valid_range", east + "valid_range = -1., 1. ;", "0.05", 5.0f},
        {"above valid_range", east + "valid_range = -1., 1. ;", "1.5", -99.9f},
        {"below valid_min", east + "valid_min = 0. ;", "-0.05", -99.9f},
        {"valid_max is inclusive", east + "valid_max = 0.05 ;", "0.05", 5.0f},
        {"the second of two missing values", east + "missing_value = -999., -9. ;", "-9", -99.9f},
        {"packed, range in stored units", packed + "valid_range = -100s, 100s ;", "150", -99.9f},
        {"packed, range in unpacked units", packed + "valid_range = -0.1, 0.1 ;", "50", 5.0f},
        {"packed, unwritten: the default fill", packed + "units = \"m/s\" ;", "_", -99.9f},
        {"byte meant unsigned",
         "\tbyte depth_avg_curr_east ;\n\t\tdepth_avg_curr_east:_Unsigned = \"true\" ;\n"
         "\t\tdepth_avg_curr_east:scale_factor = 0.001 ;",
         "-56", 20.0f},
        // Every other type's own default fill, never written; the types
        // beyond the classic ones in netCDF-4 files.
        {"int, unwritten: the default fill", packed_as("int", "1.e-8"), "_", -99.9f},
        {"float, unwritten: the default fill", packed_as("float", "1.e-35"), "_", -99.9f},
        {"double, unwritten: the default fill", packed_as("double", "1.e-35"), "_", -99.9f},
        {"ubyte, unwritten: the default fill", packed_as("ubyte", "0.001"), "_", -99.9f, "nc4"},
        {"ubyte, the value below the default fill", packed_as("ubyte", "0.001"), "254", 25.4f, "nc4"},
        {"ushort, unwritten: the default fill", packed_as("ushort", "0.001"), "_", -99.9f, "nc4"},
        {"uint, unwritten: the default fill", packed_as("uint", "1.e-8"), "_", -99.9f, "nc4"},
        {"int64, unwritten: the default fill", packed_as("int64", "1.e-17"), "_", -99.9f, "nc4"},
        {"uint64, unwritten: the default fill", packed_as("uint64", "1.e-18"), "_", -99.9f, "nc4"},
    };
    for (const auto& c : cases) {
        ncgen_text(kSeagliderHeadWithoutEast + c.decl + "\n:dive_number = 1 ;\n" + kSeagliderDataWithoutEast +
                       " depth_avg_curr_east = " + c.stored + " ;\n}",
                   "p6640001.nc", c.kind);
        const Outcome o = capture([&](miscli::Notes&) { track::glider::read_file("p6640001.nc", t); });
        EXPECT_EQ(o.fatal, "") << c.what;
        EXPECT_FLOAT_EQ(t.u[0], c.u) << c.what;
        EXPECT_FLOAT_EQ(t.v[0], -10.0f) << c.what;
        fs::remove("p6640001.nc");
    }

    // Profile positions: packed, and outside their valid range, sample by sample.
    const struct {
        const char* what;
        const char* lat_decl;
        const char* lat_data;
        float lat1, lat2;
    } profiles[] = {
        {"packed latitudes", "int lat(time) ; lat:scale_factor = 1.e-5 ;", "lat = 4300000, 4301000 ;", 43.0f,
         43.01f},
        {"first latitude below valid_min", "double lat(time) ; lat:valid_min = 43.005 ;", "lat = 43.0, 43.01 ;",
         43.01f, 43.01f},
        {"no latitude inside valid_range", "double lat(time) ; lat:valid_range = 0., 1. ;", "lat = 43.0, 43.01 ;",
         -99.9f, -99.9f},
    };
    for (const auto& c : profiles) {
        ncgen_text(std::string(R"(netcdf n {
dimensions:
	time = 2 ;
variables:
	double time(time), lon(time), time_uv, u, v ;
	)") + c.lat_decl + R"(
data:
 time = 1752969600, 1752970200 ;
 lon = 11.0, 11.01 ;
 time_uv = 1752970200 ;
 u = 0.1 ;
 v = 0.05 ;
 )" + c.lat_data + "\n}",
                   "profile.nc");
        track::glider::read_file("profile.nc", t);
        EXPECT_FLOAT_EQ(t.lat1[0], c.lat1) << c.what;
        EXPECT_FLOAT_EQ(t.lat2[0], c.lat2) << c.what;
        fs::remove("profile.nc");
    }
}

// ---------------------------------------------------------------- segments

Profile profile(double order, double time_uv, float lat_first, float lat_last, float u, float v,
                bool bad = false) {
    Profile p;
    p.order = order;
    p.time_uv = time_uv;
    p.has_fix = lat_first > -99.0f;
    p.first = {201.0f, 11.0f, lat_first, order};
    p.last = {201.5f, 11.0f, lat_last, order + 50.0};
    p.current = {u, v, bad};
    return p;
}

TEST(Segments, ConsecutiveProfilesSharingTimeUvInTimeOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto t = std::make_unique<DiveTable>();
    // Given out of order: the table follows time, not the file order.
    track::glider::fill_segments(
        {
            profile(300, 350, 3.0f, 3.1f, -99.9f, -99.9f),     // segment 2, up: no current
            profile(100, 150, 1.0f, 1.1f, 10.0f, 5.0f),        // segment 1, down
            profile(200, 150, 1.2f, 1.3f, 10.0f, 5.0f, true),  // segment 1, up: flagged bad
            profile(400, 350, -99.9f, -99.9f, 7.0f, 8.0f),     // segment 2, last: no fix
            profile(500, nan, 5.0f, 5.1f, 1.0f, 2.0f),         // no time_uv: a dive of its own
            profile(600, nan, 6.0f, 6.1f, 1.0f, 2.0f),         // ... and this one too
            profile(nan, nan, 9.0f, 9.1f, 3.0f, 4.0f),         // no time at all: last
        },
        "mission", *t);
    EXPECT_EQ(t->ndive, 5);
    // The full times go with the fixes: the start of the first profile,
    // the end of the last, unknown where that profile has no fix.
    const struct {
        float lat1, lat2, u, v;
        int flag;
        double start_time, end_time;
    } want[] = {
        {1.0f, 1.3f, 10.0f, 5.0f, 9, 100, 250},
        {3.0f, -99.9f, 7.0f, 8.0f, 0, 300, kNoTime},  // the current of the first profile that has one
        {5.0f, 5.1f, 1.0f, 2.0f, 0, 500, 550},
        {6.0f, 6.1f, 1.0f, 2.0f, 0, 600, 650},
        {9.0f, 9.1f, 3.0f, 4.0f, 0, kNoTime, kNoTime},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(t->lat1[i], want[i].lat1);
        EXPECT_FLOAT_EQ(t->lat2[i], want[i].lat2);
        EXPECT_FLOAT_EQ(t->u[i], want[i].u);
        EXPECT_FLOAT_EQ(t->v[i], want[i].v);
        EXPECT_EQ(t->flag[i], want[i].flag);
        expect_seconds(t->start_time[i], want[i].start_time, "start time");
        expect_seconds(t->end_time[i], want[i].end_time, "end time");
    }
    EXPECT_FLOAT_EQ(t->lon2[1], -999.0f);
    EXPECT_FLOAT_EQ(t->t2[1], -9.99f);

    // Capacity: 3000 dives fit, one more is the science reader's message.
    std::vector<Profile> many;
    for (int k = 0; k < track::MXPR; ++k) many.push_back(profile(k, k, 1.0f, 1.0f, 1.0f, 1.0f));
    track::glider::fill_segments(many, "mission", *t);
    EXPECT_EQ(t->ndive, track::MXPR);
    many.push_back(profile(1e6, 1e6, 1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(qpltest::fatal_line([&] { track::glider::fill_segments(many, "mission", *t); }),
              " More than 3000 dives in mission");
}

}  // namespace
