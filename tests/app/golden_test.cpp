// Whole hard copies of the sample mission and of small hand-made missions
// (landscape, across the zero meridian, a frame under 2 inches wide),
// made by the real binary and compared line by line with the kept files in
// tests/golden/, and the dive table of each (the sample's with its year
// and the pilot's targets). A change there is a deliberate commit that
// says why (tools/update_golden.sh writes them). The same answers given on
// the command line with -o FILE.eps write the same file byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "qpl_support.h"

namespace fs = std::filesystem;

namespace {

struct GoldenCase {
    const char* name;
    const char* inputs;   // folder copied into the working folder
    const char* answers;  // dialogue answers, relative to the source tree
    const char* options;  // the same answers as command-line options
    const char* table_options = "";  // more options for the table
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

// A working folder holding the case's input files.
fs::path make_work(const GoldenCase& c, const char* what) {
    const fs::path src = TRACK_SOURCE_DIR;
    const fs::path work = fs::temp_directory_path() /
                          ("track_golden_" + std::to_string(::getpid()) + "_" + what + "_" + c.name);
    fs::remove_all(work);
    fs::create_directories(work);
    if (std::string(c.name) == "sample") {
        fs::create_directories(work / "data");
        fs::copy(src / "data/sample.SCI", work / "data/sample.SCI");
        fs::copy(src / "data/sample.bathy", work / "data/sample.bathy");
        fs::copy(src / "data/sample.targets", work / "data/sample.targets");
    } else {
        fs::copy(src / c.inputs, work, fs::copy_options::recursive);
    }
    return work;
}

TEST_P(Golden, HardCopyMatchesLineByLine) {
    const GoldenCase& c = GetParam();
    const fs::path src = TRACK_SOURCE_DIR;
    const fs::path work = make_work(c, "dialogue");
    const std::string cmd = "cd '" + work.string() +
                            "' && env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY "' < '" +
                            (src / c.answers).string() + "' > log.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << qpltest::read_file(work / "log.txt");

    const auto got = qpltest::lines(qpltest::read_file(work / "OUT01.EPS"));
    const auto want =
        qpltest::lines(qpltest::read_file(src / "tests/golden" / (std::string(c.name) + ".EPS")));
    ASSERT_FALSE(want.empty());
    const std::size_t n = std::min(got.size(), want.size());
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(got[i], want[i]) << c.name << ": first difference at line " << i + 1;
    }
    EXPECT_EQ(got.size(), want.size()) << c.name;
    qpltest::expect_gs_renders_file(work / "OUT01.EPS");
    fs::remove_all(work);
}

TEST_P(Golden, CommandLineEpsIsTheSameFile) {
    const GoldenCase& c = GetParam();
    const fs::path src = TRACK_SOURCE_DIR;
    const fs::path work = make_work(c, "cli");
    const std::string cmd = "cd '" + work.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY "' " +
                            c.options + " -o map.eps </dev/null > log.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << qpltest::read_file(work / "log.txt");
    const std::string want = qpltest::read_file(src / "tests/golden" / (std::string(c.name) + ".EPS"));
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(qpltest::read_file(work / "map.eps") == want) << c.name << ": map.eps differs from the hard copy";
    // Nothing else is made: no OUTnn.EPS, no temporary file.
    EXPECT_FALSE(fs::exists(work / "OUT01.EPS"));
    for (const auto& e : fs::directory_iterator(work))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    fs::remove_all(work);
}

// The dive table as the command line writes it, line by line.
TEST_P(Golden, TableMatchesLineByLine) {
    const GoldenCase& c = GetParam();
    const fs::path src = TRACK_SOURCE_DIR;
    const fs::path work = make_work(c, "table");
    const std::string cmd = "cd '" + work.string() + "' && '" TRACK_BINARY "' -q " + c.options + " " +
                            c.table_options + " -o table.csv </dev/null > log.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << qpltest::read_file(work / "log.txt");
    const auto got = qpltest::lines(qpltest::read_file(work / "table.csv"));
    const auto want = qpltest::lines(qpltest::read_file(src / "tests/golden" / (std::string(c.name) + ".csv")));
    ASSERT_FALSE(want.empty());
    const std::size_t n = std::min(got.size(), want.size());
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(got[i], want[i]) << c.name << ": first difference at line " << i + 1;
    }
    EXPECT_EQ(got.size(), want.size()) << c.name;
    fs::remove_all(work);
}

// What the options that draw over the map add to the sample's hard copy:
// every line of the map without them is still there, in its order, and
// they add lines.
TEST(GoldenAdditions, TargetsAndAnnotationAddToTheHardCopyAndTakeNothingAway) {
    const struct {
        const char* name;
        const char* options;
    } cases[] = {
        {"targets", "--targets data/sample.targets"},
        {"annotate", "--annotate --year 2025"},
        {"both", "--targets data/sample.targets --target CANYON --annotate"},
    };
    const fs::path src = TRACK_SOURCE_DIR;
    const auto want = qpltest::lines(qpltest::read_file(src / "tests/golden/sample.EPS"));
    ASSERT_FALSE(want.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = make_work(GoldenCase{"sample", "data", "", ""}, c.name);
        const std::string cmd = "cd '" + work.string() + "' && '" TRACK_BINARY "' -q data/sample.SCI data/sample.bathy " +
                                c.options + " -o map.eps </dev/null > log.txt 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << qpltest::read_file(work / "log.txt");
        const auto got = qpltest::lines(qpltest::read_file(work / "map.eps"));
        std::size_t at = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            while (at < got.size() && got[at] != want[i]) ++at;
            ASSERT_LT(at, got.size()) << "line " << i + 1 << " of the map without them is missing: " << want[i];
            ++at;
        }
        EXPECT_GT(got.size(), want.size() + 30);
        qpltest::expect_gs_renders_file(work / "map.eps");
        fs::remove_all(work);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Missions, Golden,
    ::testing::Values(GoldenCase{"sample", "data", "data/sample.answers", "--dives 1,150 data/sample.SCI data/sample.bathy",
                                 "--year 2025 --targets data/sample.targets"},
                      GoldenCase{"landscape", "tests/fixtures/golden/landscape",
                                 "tests/fixtures/golden/landscape/answers",
                                 "--dives 1,12 --scale 1.0 --skip 0 --label-every 3 mission.SCI mission.bathy"},
                      GoldenCase{"meridian", "tests/fixtures/golden/meridian",
                                 "tests/fixtures/golden/meridian/answers",
                                 "--dives 1,10 --scale 1.0 --skip 1 --label-every 1 mission.SCI mission.bathy"},
                      GoldenCase{"narrow", "tests/fixtures/golden/narrow",
                                 "tests/fixtures/golden/narrow/answers",
                                 "--dives=1,8 --scale=5D-1 --label-every 2 mission.SCI mission.bathy"}),
    [](const ::testing::TestParamInfo<GoldenCase>& p) { return std::string(p.param.name); });

}  // namespace
