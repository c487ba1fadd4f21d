// The science answer: which reader a name given by the operator goes to
// (a folder or a file of glider netCDF, or a science file), with the
// reader's own report for a name it cannot read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "miscli/strutil.h"
#include "qpl_support.h"
#include "read_outcome.h"
#include "track/io/text/sci_reader.h"
#include "track/sources/science_source.h"

namespace {

namespace fs = std::filesystem;
using track::DiveTable;

const fs::path kFixtures = fs::path(TRACK_SOURCE_DIR) / "tests/fixtures/glider";

using qpltest::capture;
using qpltest::compile_folder;
using qpltest::Outcome;

class ScienceAnswer : public ::testing::Test {
protected:
    qpltest::ScratchDir dir;
    DiveTable t{};
};

TEST_F(ScienceAnswer, NamesAFolderAFileOrAScienceFile) {
    compile_folder(kFixtures / "seaglider", "mission");
    fs::copy(fs::path(TRACK_SOURCE_DIR) / "tests/fixtures/sci/two_dives_v4.SCI", "two.SCI");
    // A folder name longer than the dialogue's field, as the command line gives it.
    const std::string deep = "a_folder_name_that_runs_past_forty_characters/mission";
    fs::create_directories(deep);
    fs::copy("mission", deep);

    struct Case {
        std::string name;
        int ndive;
        std::string report;
    } cases[] = {
        {miscli::fixlen("mission", 40), 5, ""},
        {"mission/", 5, ""},
        {deep, 5, ""},
        {miscli::fixlen("mission/p6640002.nc", 40), 2, ""},
        {miscli::fixlen("two.SCI", 40), 2, ""},
        {miscli::fixlen("nothing.SCI", 40), -1,
         " No file nothing.SCI                              to read"},
        {deep + "/nothing.SCI", -1, " No file " + deep + "/nothing.SCI to read"},
    };
    for (const auto& c : cases) {
        t.ndive = -1;
        std::string report;
        const Outcome o = capture(
            [&](miscli::Notes& notes) { report = qpltest::reported(track::read_science(c.name, t, notes)); });
        EXPECT_EQ(o.fatal, "") << c.name;
        EXPECT_EQ(report, c.report) << c.name;
        EXPECT_EQ(t.ndive, c.ndive) << c.name;
    }

    // The science file goes through the science reader untouched.
    auto direct = std::make_unique<DiveTable>();
    capture([&](miscli::Notes&) { track::rd_sci(miscli::fixlen("two.SCI", 40), *direct); });
    capture([&](miscli::Notes& notes) { track::read_science(miscli::fixlen("two.SCI", 40), t, notes); });
    EXPECT_EQ(t.head_int, direct->head_int);
    EXPECT_EQ(t.hdr_int, direct->hdr_int);
    EXPECT_EQ(t.u, direct->u);
    EXPECT_EQ(t.line2_val, direct->line2_val);
    // A science file gives days of the year only: no full times.
    for (std::size_t i = 0; i < track::MXPR; ++i) {
        EXPECT_TRUE(std::isnan(t.start_time[i]) && std::isnan(t.end_time[i])) << i;
    }
}

}  // namespace
