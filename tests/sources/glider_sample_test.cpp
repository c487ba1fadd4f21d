// The sample mission written again as glider netCDF folders by
// tools/make_glider_sample.py (once for all these tests): the per-dive
// table must hold the very floats the science file gives, and the hard
// copy must match the science file's kept hard copy line by line. Also the program's own lines and exit status
// for folders it cannot draw.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "qpl_support.h"
#include "track/io/text/sci_reader.h"
#include "track/model/epoch_days.h"
#include "track/sources/science_source.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = TRACK_SOURCE_DIR;

// The folders tests/support/glider_sample_folders.sh writes.
struct Folder {
    const char* name;
};
const Folder kFolders[] = {{"seaglider"}, {"seaglider_nc4"}, {"ngdac"}};

class GliderSample : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work_ = new fs::path(fs::temp_directory_path() /
                             ("track_glider_" + std::to_string(::getpid())));
        fs::remove_all(*work_);
        fs::create_directories(*work_ / "data");
        fs::copy(kSource / "data/sample.bathy", *work_ / "data/sample.bathy");
    }
    static void TearDownTestSuite() {
        fs::remove_all(*work_);
        delete work_;
    }

    // The sample mission written as the folder f, in the work folder: a
    // link to the folders made once for every test (the ctest fixture
    // glider_sample; made here when a test runs on its own).
    static void generate(const Folder& f) {
        if (fs::exists(*work_ / f.name)) return;
        const fs::path shared = TRACK_GLIDER_SAMPLE_DIR;
        const std::string cmd = "sh '" + (kSource / "tests/support/glider_sample_folders.sh").string() +
                                "' '" + shared.string() + "' '" + kSource.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        ASSERT_TRUE(fs::is_directory(shared / f.name)) << shared / f.name;
        fs::create_directory_symlink(shared / f.name, *work_ / f.name);
    }

    // Runs the program in the work folder on the given answers, no display
    // (a hang is stopped after minutes and fails the test).
    static int run(const std::string& answers, std::string& log) {
        const fs::path in = *work_ / "answers.txt";
        qpltest::write_file(in, answers);
        const std::string cmd = "cd '" + work_->string() +
                                "' && timeout 300 env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY
                                "' < answers.txt > log.txt 2>&1";
        const int rc = std::system(cmd.c_str());
        log = qpltest::read_file(*work_ / "log.txt");
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    // Runs the program in the work folder with arguments, no display.
    static int run_args(const std::string& args, std::string& log) {
        const std::string cmd = "cd '" + work_->string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY "' " +
                                args + " < /dev/null > log.txt 2>&1";
        const int rc = std::system(cmd.c_str());
        log = qpltest::read_file(*work_ / "log.txt");
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    static fs::path* work_;
};

fs::path* GliderSample::work_ = nullptr;

TEST_F(GliderSample, TableHoldsTheScienceFilesOwnFloats) {
    auto sci = std::make_unique<track::DiveTable>();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(
        std::fopen((kSource / "data/sample.SCI").c_str(), "rb"), std::fclose);
    ASSERT_TRUE(f);
    ASSERT_EQ(qpltest::reported(track::rd_sci(f.get(), "sample.SCI", *sci)), "");

    // The full times of the Seaglider folder read here (classic files),
    // for the netCDF-4 folder read by the reader process.
    std::unique_ptr<track::DiveTable> classic;
    for (const auto& folder : kFolders) {
        ASSERT_NO_FATAL_FAILURE(generate(folder));
        auto nc = std::make_unique<track::DiveTable>();
        miscli::Notes notes;
        ASSERT_EQ(qpltest::reported(track::read_science((*work_ / folder.name).string(), *nc, notes)), "");
        ASSERT_EQ(nc->ndive, sci->ndive) << folder.name;
        for (std::size_t i = 0; i < static_cast<std::size_t>(sci->ndive); ++i) {
            SCOPED_TRACE(std::string(folder.name) + " dive " + std::to_string(i + 1));
            // Full times where the file has them, and the table's days are
            // theirs; none in the science file.
            EXPECT_TRUE(std::isnan(sci->start_time[i]) && std::isnan(sci->end_time[i]));
            if (track::time_present(nc->t1[i])) {
                EXPECT_EQ(track::day_of_year(nc->start_time[i]), nc->t1[i]);
            } else {
                EXPECT_TRUE(std::isnan(nc->start_time[i]));
            }
            if (track::time_present(nc->t2[i])) {
                EXPECT_EQ(track::day_of_year(nc->end_time[i]), nc->t2[i]);
            } else {
                EXPECT_TRUE(std::isnan(nc->end_time[i]));
            }
            if (std::string(folder.name) == "seaglider_nc4") {
                EXPECT_EQ(nc->start_time[i], classic->start_time[i]);
                EXPECT_EQ(nc->end_time[i], classic->end_time[i]);
            }
            // Bit for bit: the same floats, not nearly the same.
            EXPECT_EQ(nc->t1[i], sci->t1[i]);
            EXPECT_EQ(nc->lon1[i], sci->lon1[i]);
            EXPECT_EQ(nc->lat1[i], sci->lat1[i]);
            EXPECT_EQ(nc->lon2[i], sci->lon2[i]);
            EXPECT_EQ(nc->lat2[i], sci->lat2[i]);
            // A profile file's end without a position is no fix at all.
            if (track::pos_present(sci->lon2[i], sci->lat2[i]) ||
                std::string(folder.name) != "ngdac") {
                EXPECT_EQ(nc->t2[i], sci->t2[i]);
            }
            EXPECT_EQ(nc->u[i], sci->u[i]);
            EXPECT_EQ(nc->v[i], sci->v[i]);
            EXPECT_EQ(nc->flag[i], sci->flag[i]);
        }
        if (std::string(folder.name) == "seaglider") classic = std::move(nc);
    }
}

TEST_F(GliderSample, HardCopyIsLineIdenticalToTheScienceFiles) {
    const auto want = qpltest::lines(qpltest::read_file(kSource / "tests/golden/sample.EPS"));
    ASSERT_FALSE(want.empty());
    for (const auto& folder : kFolders) {
        ASSERT_NO_FATAL_FAILURE(generate(folder));
        fs::remove(*work_ / "OUT01.EPS");
        std::string log;
        ASSERT_EQ(run(std::string(folder.name) + "\ndata/sample.bathy\n1 150\n2.0\n0\n5\nH\n", log),
                  0)
            << log;
        EXPECT_NE(log.find(" Of 150 give first,last dive to plot from " + std::string(folder.name)),
                  std::string::npos)
            << log;
        const auto got = qpltest::lines(qpltest::read_file(*work_ / "OUT01.EPS"));
        const std::size_t n = std::min(got.size(), want.size());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(got[i], want[i]) << folder.name << ": line " << i + 1;
        EXPECT_EQ(got.size(), want.size()) << folder.name;
    }
}

TEST_F(GliderSample, ProgramLinesAndStatus) {
    // A copy of the mission with one damaged dive file and a gap of three
    // dives, and a folder with nothing to read.
    ASSERT_NO_FATAL_FAILURE(generate(kFolders[0]));
    const fs::path part = *work_ / "part";
    fs::create_directories(part);
    for (int d = 1; d <= 40; ++d) {
        if (d >= 20 && d <= 22) continue;
        char name[16];
        std::snprintf(name, sizeof name, "p104%04d.nc", d);
        fs::copy(*work_ / "seaglider" / name, part / name);
    }
    qpltest::write_file(part / "p1040030.nc", "CDF\x01 cut short");
    fs::create_directories(*work_ / "nothing");
    qpltest::write_file(*work_ / "nothing/notes.txt", "no data\n");

    struct Case {
        const char* what;
        std::string answers;
        int status;
        std::string line;  // must be in the output
        int times = 1;     // this often
    } cases[] = {
        {"a damaged file is skipped and the rest drawn",
         "part\ndata/sample.bathy\n1 40\n2.0\n0\n5\nH\n", 0, " Cannot read part/p1040030.nc: "},
        {"the range counts to the highest dive", "part\ndata/sample.bathy\n1 40\n2.0\n0\n5\nH\n", 0,
         " Of 40 give first,last dive to plot from part"},
        {"a gap alone has no position", "part\ndata/sample.bathy\n20 22\n1 40\n2.0\n0\n5\nH\n", 0,
         " No position in dives 20 to 22; give another range"},
        {"a restart reads the folder again",
         "part\ndata/sample.bathy\n1 40\n2.0\n0\n5\nR\n1 40\n2.0\n0\n5\nH\n", 0,
         " Cannot read part/p1040030.nc: ", 2},
        {"a folder with nothing to read", "nothing\ndata/sample.bathy\n", 1,
         " No Seaglider dive file or IOOS glider profile file to read in nothing\n"},
        {"a single damaged file", "part/p1040030.nc\ndata/sample.bathy\n", 1,
         " Cannot read part/p1040030.nc: "},
    };
    for (const auto& c : cases) {
        fs::remove(*work_ / "OUT01.EPS");
        std::string log;
        EXPECT_EQ(run(c.answers, log), c.status) << c.what << "\n" << log;
        EXPECT_EQ(qpltest::count(log, c.line), c.times) << c.what << "\n" << log;
        EXPECT_EQ(fs::exists(*work_ / "OUT01.EPS"), c.status == 0) << c.what;
    }
}

// netCDF-4 dive files on which the HDF5 library fails (kept in
// fuzz/known): it frees a pointer it never allocated on one and reads for
// ever on the other. In a folder each is one line and the rest is drawn;
// on its own such a file ends the run with one line.
TEST_F(GliderSample, FilesTheNetcdfLibraryFailsOn) {
    ASSERT_NO_FATAL_FAILURE(generate(kFolders[0]));
    const fs::path faults = *work_ / "faults";
    fs::create_directories(faults);
    for (int d = 1; d <= 10; ++d) {
        char name[16];
        std::snprintf(name, sizeof name, "p104%04d.nc", d);
        fs::copy(*work_ / "seaglider" / name, faults / name);
    }
    const fs::path known = kSource / "fuzz/known";
    fs::copy(known / "hdf5_free_of_a_foreign_pointer.nc", faults / "p1040004.nc",
             fs::copy_options::overwrite_existing);
    fs::copy(known / "hdf5_endless_attribute_read.nc", faults / "p1040005.nc",
             fs::copy_options::overwrite_existing);

    fs::remove(*work_ / "OUT01.EPS");
    std::string log;
    EXPECT_EQ(run("faults\ndata/sample.bathy\n1 10\n2.0\n0\n5\nH\n", log), 0) << log;
    EXPECT_EQ(qpltest::count(log, " Cannot read faults/p1040004.nc: "), 1) << log;
    EXPECT_EQ(qpltest::count(log,
                             " Cannot read faults/p1040005.nc: the netCDF library did not "
                             "finish reading this file in its time; skipped\n"),
              1)
        << log;
    EXPECT_EQ(qpltest::count(log, "; skipped"), 2) << log;
    EXPECT_TRUE(fs::exists(*work_ / "OUT01.EPS"));

    fs::remove(*work_ / "OUT01.EPS");
    EXPECT_EQ(run("faults/p1040004.nc\ndata/sample.bathy\n", log), 1) << log;
    const auto lines = qpltest::lines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(" Cannot read faults/p1040004.nc: ", 0), 0u) << log;
    EXPECT_EQ(qpltest::count(log, "Cannot read"), 1) << log;
    EXPECT_FALSE(fs::exists(*work_ / "OUT01.EPS"));
}

// OG1 deployment files made from the sample: upper-case names in
// netCDF-4 and lower-case names (currents in cm/s) in a classic file draw
// the sample's hard copy, as a folder or as the file alone; a file without
// currents or dive numbers draws the track (a dive whose own end has no
// fix ends at the next fix of its surfacing) and says it has no currents.
TEST_F(GliderSample, Og1FilesDrawWhatTheSampleDraws) {
    const Folder og1[] = {{"og1"}, {"og1_lower"}, {"og1_phase"}};
    auto sci = std::make_unique<track::DiveTable>();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen((kSource / "data/sample.SCI").c_str(), "rb"),
                                                       std::fclose);
    ASSERT_TRUE(f);
    ASSERT_EQ(qpltest::reported(track::rd_sci(f.get(), "sample.SCI", *sci)), "");
    const auto want = qpltest::lines(qpltest::read_file(kSource / "tests/golden/sample.EPS"));
    for (const auto& folder : og1) {
        ASSERT_NO_FATAL_FAILURE(generate(folder));
        const std::string name = folder.name;
        const bool phase = name == "og1_phase";
        auto t = std::make_unique<track::DiveTable>();
        miscli::Notes notes;
        ASSERT_EQ(qpltest::reported(track::read_science((*work_ / name).string(), *t, notes)), "");
        EXPECT_EQ(notes.size(), phase ? 1u : 0u) << name;
        ASSERT_EQ(t->ndive, sci->ndive) << name;
        for (std::size_t i = 0; i < static_cast<std::size_t>(sci->ndive); ++i) {
            SCOPED_TRACE(name + " dive " + std::to_string(i + 1));
            EXPECT_EQ(t->t1[i], sci->t1[i]);
            EXPECT_EQ(t->lon1[i], sci->lon1[i]);
            EXPECT_EQ(t->lat1[i], sci->lat1[i]);
            if (track::pos_present(sci->lon2[i], sci->lat2[i])) {
                EXPECT_EQ(t->t2[i], sci->t2[i]);
                EXPECT_EQ(t->lon2[i], sci->lon2[i]);
                EXPECT_EQ(t->lat2[i], sci->lat2[i]);
            } else if (phase) {
                EXPECT_EQ(t->lon2[i], sci->lon1[i + 1]);
            } else {
                EXPECT_FALSE(track::pos_present(t->lon2[i], t->lat2[i]));
            }
            if (phase) {
                EXPECT_TRUE(track::vel_missing(t->u[i]) && t->flag[i] == track::kFlagUsable);
            } else {
                EXPECT_EQ(t->u[i], sci->u[i]);
                EXPECT_EQ(t->v[i], sci->v[i]);
                EXPECT_EQ(t->flag[i], sci->flag[i]);
            }
        }
        if (phase) continue;
        for (const std::string& given : {name, name + "/sg104_2025_og1.nc"}) {
            fs::remove(*work_ / "map.eps");
            std::string log;
            ASSERT_EQ(run_args("-o map.eps " + given + " data/sample.bathy", log), 0) << log;
            EXPECT_EQ(qpltest::lines(qpltest::read_file(*work_ / "map.eps")), want) << given;
        }
    }
    std::string log;
    ASSERT_EQ(run_args("-q -o map.eps og1_phase data/sample.bathy", log), 0) << log;
    EXPECT_EQ(log, "track: warning: og1_phase/sg104_2025_og1.nc holds no depth-averaged currents: the map has no "
                   "current arrows\n");
}

TEST_F(GliderSample, CommandLineTakesFolderNamesWhole) {
    ASSERT_NO_FATAL_FAILURE(generate(kFolders[2]));
    // A name far past the dialogue's 40 characters.
    const std::string long_name =
        "an_ngdac_deployment_whose_folder_name_is_longer_than_forty_characters";
    fs::create_directory_symlink(*work_ / "ngdac", *work_ / long_name);
    fs::create_directories(*work_ / "empty");

    const auto want = qpltest::lines(qpltest::read_file(kSource / "tests/golden/sample.EPS"));
    struct Case {
        const char* what;
        std::string args;
        int status;
        std::string line;  // must be in the output
    } cases[] = {
        {"the defaults are the sample's answers", "-o map.eps ngdac data/sample.bathy", 0, ""},
        {"a long folder name", "-o map.eps " + long_name + " data/sample.bathy", 0, ""},
        {"nothing to read", "-o map.eps empty data/sample.bathy", 1,
         " No Seaglider dive file or IOOS glider profile file to read in empty\n"},
    };
    for (const auto& c : cases) {
        fs::remove(*work_ / "map.eps");
        std::string log;
        EXPECT_EQ(run_args(c.args, log), c.status) << c.what << "\n" << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << c.what << "\n" << log;
        if (c.status == 0) {
            EXPECT_EQ(qpltest::lines(qpltest::read_file(*work_ / "map.eps")), want) << c.what;
        } else {
            EXPECT_FALSE(fs::exists(*work_ / "map.eps")) << c.what;
        }
    }
}

}  // namespace
