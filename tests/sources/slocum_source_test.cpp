// The sample mission written as Slocum segment files (make_slocum_sample,
// the tests' own writer) read where the science file is asked for: the
// table holds the sample's own floats, a compressed, factored,
// little-endian twin draws the very same map, and what the program says
// of folders and files it cannot draw.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "qpl_support.h"
#include "read_outcome.h"
#include "track/io/text/sci_reader.h"
#include "track/sources/science_source.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = TRACK_SOURCE_DIR;

// GoogleTest builds a new fixture for each test, so both sample folders are written again every
// time and a test may move or change their files. The relative names here and in the tests mean
// the process's working directory, which the commands started through std::system share.
class SlocumSample : public ::testing::Test {
protected:
    qpltest::ScratchDir dir;

    // A failed ASSERT in make returns from make alone, so the second folder is still tried;
    // GoogleTest then leaves out the test body.
    void SetUp() override {
        fs::copy(kSource / "data/sample.bathy", "sample.bathy");
        make("", "plain");
        make("--compressed --factored --little-endian ", "packed");
    }

    // The options go into the command just as given, so a non-empty string must end with a blank
    // to stay apart from the path after it. The folder is not quoted and must be one plain word.
    static void make(const std::string& options, const std::string& folder) {
        const std::string cmd = "'" TRACK_MAKE_SLOCUM_SAMPLE "' " + options + "'" +
                                (kSource / "data/sample.SCI").string() + "' " + folder;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    // Runs the program with arguments, no display; its status.
    static int run(const std::string& args, std::string& log) {
        // Input from /dev/null means a question from the program meets end of file instead of
        // waiting. Both output streams go to log.txt, which each run overwrites.
        const std::string cmd =
            "env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY "' " + args + " < /dev/null > log.txt 2>&1";
        const int rc = std::system(cmd.c_str());
        log = qpltest::read_file("log.txt");
        // std::system gives a wait status, not the exit status itself, hence the macros. The -1
        // matches none of the statuses expected here (0, 1 and 2).
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
};

TEST_F(SlocumSample, TableHoldsTheSamplesFloats) {
    auto sci = std::make_unique<track::DiveTable>();
    // rd_sci's result tests true when it has something to report, so false is the good case.
    ASSERT_FALSE(track::rd_sci(miscli::InputName::whole((kSource / "data/sample.SCI").string()), *sci));
    for (const char* folder : {"plain", "packed"}) {
        auto t = std::make_unique<track::DiveTable>();
        const auto o = qpltest::capture([&](miscli::Notes& notes) { track::read_science(folder, *t, notes); });
        // Joining the two texts checks in one step that there was neither a fatal report nor any
        // printed output.
        ASSERT_EQ(o.fatal + o.out, "") << folder;
        ASSERT_EQ(t->ndive, sci->ndive);
        for (std::size_t i = 0; i < static_cast<std::size_t>(sci->ndive); ++i) {
            SCOPED_TRACE(std::string(folder) + " dive " + std::to_string(i + 1));
            // These comparisons are exact, with no tolerance, for the packed folder as well: its
            // scaling and compression may not cost a single bit.
            EXPECT_EQ(t->t1[i], sci->t1[i]);
            EXPECT_EQ(t->lon1[i], sci->lon1[i]);
            EXPECT_EQ(t->lat1[i], sci->lat1[i]);
            EXPECT_EQ(t->lon2[i], sci->lon2[i]);
            EXPECT_EQ(t->lat2[i], sci->lat2[i]);
            // The end position is compared for every dive, but the end time only where the sample
            // has a fix at that end.
            if (track::pos_present(sci->lon2[i], sci->lat2[i])) {
                EXPECT_EQ(t->t2[i], sci->t2[i]);
            }
            // The glider reports its currents as 4-byte reals in m/s:
            // within a float's precision of the cm/s written.
            if (!track::vel_missing(sci->u[i])) {
                // EXPECT_FLOAT_EQ allows four units in the last place, which covers the rounding
                // of the change of units.
                EXPECT_FLOAT_EQ(t->u[i], sci->u[i]);
                EXPECT_FLOAT_EQ(t->v[i], sci->v[i]);
            }
        }
    }
}

TEST_F(SlocumSample, CompressedTwinDrawsWhatItsPlainTwinDraws) {
    std::string log;
    ASSERT_EQ(run("-q -o plain.eps -o plain.csv plain sample.bathy", log), 0) << log;
    ASSERT_EQ(run("-q -o packed.eps -o packed.csv packed sample.bathy", log), 0) << log;
    // Whole files are compared, so the outputs may not differ even by the name of the folder they
    // came from.
    EXPECT_EQ(qpltest::read_file("plain.eps"), qpltest::read_file("packed.eps"));
    EXPECT_EQ(qpltest::read_file("plain.csv"), qpltest::read_file("packed.csv"));
    // Two empty files would also compare equal; the least size shows that a map was really drawn.
    EXPECT_GT(qpltest::read_file("plain.eps").size(), 10000u);
}

TEST_F(SlocumSample, WhatTheProgramSays) {
    // A science file: its header says so (whatever its name).
    fs::create_directories("science");
    std::string science = qpltest::read_file("plain/01600001.sbd");
    // Old and new text are both 26 characters, so every later byte keeps its place. If the header
    // line were not there, find would give npos and replace would throw, failing the test.
    science.replace(science.find("filename_extension:    sbd"), 26, "filename_extension:    tbd");
    qpltest::write_file("science/01600001.dat", science);
    fs::create_directories("caches");
    // Moved, not copied: the "no cache" case needs packed to be without it, and the --sensor-cache
    // case needs it in caches.
    fs::rename("packed/cache/1a2b3c4d.cac", "caches/1a2b3c4d.cac");
    // An empty log means the run must print nothing at all. The "no cache" case wants one line for
    // the whole folder, the first file named and the 149 others counted, not 150 lines.
    struct Case {
        const char* what;
        std::string args;
        int status;
        std::string log;  // must be in the output
    } cases[] = {
        {"one file is a mission of one dive", "-q -o x.csv plain/01600007.sbd sample.bathy", 0, ""},
        {"a folder of science files", "-q -o x.csv science sample.bathy", 1,
         "track: Only Slocum science files in science: the positions and currents are in the flight files"},
        {"no cache", "-q -o x.csv packed sample.bathy", 1,
         "track: Cannot read packed/01600001.scd and 149 other files: the sensor list is in the cache file "
         "1a2b3c4d.cac (or .ccc), which is not in packed/cache or packed; skipped\n"
         "track: No dive of packed has a position to plot\n"},
        {"the cache where --sensor-cache says", "-q -o x.csv --sensor-cache caches packed sample.bathy", 0, ""},
        {"--sensor-cache names no folder", "-q -o x.csv --sensor-cache nowhere packed sample.bathy", 2,
         "track: --sensor-cache: \"nowhere\" is not a folder"},
    };
    for (const Case& c : cases) {
        // Without this, the file of an earlier good case would still be there when a failing case
        // checks that none was written.
        fs::remove("x.csv");
        std::string log;
        EXPECT_EQ(run(c.args, log), c.status) << c.what << "\n" << log;
        // Every string contains the empty one, so a search would prove nothing here; the log is
        // compared whole.
        if (c.log.empty()) {
            EXPECT_EQ(log, "") << c.what;
        } else {
            EXPECT_NE(log.find(c.log), std::string::npos) << c.what << "\n" << log;
        }
        EXPECT_EQ(fs::exists("x.csv"), c.status == 0) << c.what;
    }
    std::string log;
    ASSERT_EQ(run("-q -o one.csv plain/01600007.sbd sample.bathy", log), 0);
    // Two line ends in all for the single dive; a further dive in the table would raise the count.
    EXPECT_EQ(qpltest::count(qpltest::read_file("one.csv"), "\n"), 2) << qpltest::read_file("one.csv");
}

}  // namespace
