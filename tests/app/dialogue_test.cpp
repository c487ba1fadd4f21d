// The console dialogue and command loop, driven end to end through the real
// binary with piped standard input and no display (console stand-in).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "qpl_support.h"

namespace fs = std::filesystem;

namespace {

// What one run leaves behind: its whole standard output and its exit status, or -1 when the wait
// status is not that of a normal exit.
struct Outcome {
    std::string out;
    int status;
};

// Each test gets a fresh folder holding both sample files. The folder lasts for the whole test, so
// a test calling run() more than once sees the files of its earlier runs.
class Dialogue : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() /
               ("track_dialogue_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A leftover folder of the same name must go first, since copy_file fails when its
        // destination exists.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path src = TRACK_SOURCE_DIR;
        fs::copy_file(src / "data/sample.SCI", dir_ / "sample.SCI");
        fs::copy_file(src / "data/sample.bathy", dir_ / "sample.bathy");
    }
    void TearDown() override { fs::remove_all(dir_); }

    Outcome run(const std::string& input) {
        // The unnamed stream closes at the end of this statement, so the input is complete before
        // the shell starts. Binary mode keeps carriage returns as given.
        std::ofstream(dir_ / "in.txt", std::ios::binary) << input;
        // Starting inside the folder lets the bare file names resolve there and puts OUT01.EPS
        // where the tests look for it.
        const std::string cmd = "cd '" + dir_.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY
                                "' < in.txt > out.txt 2> err.txt";
        const int rc = std::system(cmd.c_str());
        // EXPECT, not ASSERT: a fatal assertion cannot be used in a function that returns a value.
        EXPECT_EQ(qpltest::read_file(dir_ / "err.txt"), "") << "nothing may reach standard error";
        return {qpltest::read_file(dir_ / "out.txt"), WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
    }


    fs::path dir_;
};

const std::string kNames = "sample.SCI\nsample.bathy\n";
// The name fills 40 columns: the 10 letters of sample.SCI, then 30 blanks.
const std::string kRangeLine =
    " Of 150 give first,last dive to plot from sample.SCI                              \n";

TEST_F(Dialogue, PromptsInOrderAndHardCopy) {
    // After the names come dives 1 to 150, scale 2.0, skip 0, a label every 5 vectors, and h for
    // the hard copy.
    const Outcome r = run(kNames + "1 150\n2.0\n0\n5\nh\n");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string expected_start =
        " Name *.SCI file to plot track \n"
        " Name bathymetry file in \\norla\\archive\\bathym \n" +
        kRangeLine +
        " Give inches per m/s for velocity scale \n"
        " Give number of vectors to skip between plots \n"
        " Give number of velocity vectors per dive label \n";
    EXPECT_EQ(r.out.substr(0, expected_start.size()), expected_start);
    EXPECT_NE(r.out.find("(H)ardcopy, (S)mooth, (R)estart or (Q)uit:"), std::string::npos);
    EXPECT_NE(r.out.find(" Open OUT01.EPS\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "OUT01.EPS"));
}

TEST_F(Dialogue, AnswersSpreadOverLinesWithCommasAndCrLf) {
    // "3," and "17" on separate lines make one range, 3 to 17, and 2D0 is a number with a D
    // exponent. The single range prompt counted below shows that the pair was taken at once.
    const Outcome r = run("sample.SCI\r\nsample.bathy\r\n3,\r\n17\r\n2D0\r\n-5\r\n1\r\nq\r\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(qpltest::count(r.out, "give first,last dive"), 1) << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "OUT01.EPS"));
}

TEST_F(Dialogue, UnplottableRangesAreAskedAgain) {
    // 0 is below the first dive; 9 after 5; 200..300 is lowered to 150..150
    // and accepted.
    const Outcome r = run(kNames + "0 5\n9 5\n200 300\n100 300\n1\n0\n1\nq\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // One prompt for each pair. The last dive is lowered to 150 before the order is checked, so
    // 200 300 is refused as 200 after 150, while 100 300 becomes 100 to 150 and goes through.
    EXPECT_EQ(qpltest::count(r.out, "give first,last dive"), 4) << r.out;
    EXPECT_NE(r.out.find(" First dive must be 1 or more\n"), std::string::npos);
    EXPECT_NE(r.out.find(" First dive must not come after the last dive 5\n"), std::string::npos);
    EXPECT_NE(r.out.find(" First dive must not come after the last dive 150\n"),
              std::string::npos);
}

TEST_F(Dialogue, InputErrorsEndWithStatusOne) {
    struct Case {
        std::string input;
        std::string line;
    } cases[] = {
        {kNames + "one 150\n", " Input error: expected the first dive (an integer), found \"one\"\n"},
        {kNames + "1 150\nfast\n", " Input error: expected inches per m/s (a number), found \"fast\"\n"},
        {kNames + "1 150\n2\n", " Input error: end of input while reading the number of vectors to skip (an integer)\n"},
        {"sample.SCI\n", " Input error: end of input while reading the bathymetry file name\n"},
        {kNames + "1 150\n2\n0\n5\n", " Input error: end of input while reading the answer to the prompt\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.input);
        EXPECT_EQ(r.status, 1) << c.input;
        // Without this guard a shorter output would wrap the unsigned subtraction below, and
        // substr would throw.
        ASSERT_GE(r.out.size(), c.line.size()) << r.out;
        // Comparing the tail requires the error to be the last thing printed, with no further
        // prompt after it.
        EXPECT_EQ(r.out.substr(r.out.size() - c.line.size()), c.line) << c.input;
    }
}

TEST_F(Dialogue, MissingScienceFileEndsInsteadOfLooping) {
    const Outcome r = run("nosuch.SCI\nsample.bathy\n1 2\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" No file nosuch.SCI                               to read\n"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" Cannot plot without the science file nosuch.SCI\n"), std::string::npos);
    // The run ends before the range is asked, so the answer 1 2 is never prompted for.
    EXPECT_EQ(qpltest::count(r.out, "give first,last dive"), 0);
}

// What the readers have to say reaches the console in its place: the
// science file's notice before the range is asked, the grid's title once
// the last answer is in.
TEST_F(Dialogue, ReadersNotesComeInTheirPlace) {
    std::string sci = qpltest::read_file(dir_ / "sample.SCI");
    // Pins the header layout that the next edit relies on: characters 5 to 7 are the dive count
    // 150. Writing 160 keeps the width, so nothing after it moves.
    ASSERT_EQ(sci.substr(0, 9), " 104 150 ");
    sci.replace(5, 3, "160");  // more dives counted than there are
    std::ofstream(dir_ / "sample.SCI", std::ios::binary) << sci;
    const Outcome r = run(kNames + "1 150\n2.0\n0\n5\nq\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // The three literals join into one search text, so the notice must stand directly between the
    // two prompts.
    EXPECT_NE(r.out.find(" Name bathymetry file in \\norla\\archive\\bathym \n"
                         " KORVEN finished RD_SCI after dive 150 of 160\n"
                         " Of 160 give first,last dive"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" Give number of velocity vectors per dive label \n"
                         " Sample shelf, slope and seamount: depths in metres on a 0.01 degree grid"),
              std::string::npos)
        << r.out;
}

TEST_F(Dialogue, LongFileNameIsCutToForty) {
    // 10 letters and 30 x make exactly 40, so TAIL is what gets cut, and the message shows the
    // name with no padding before "to read".
    const std::string name40 = "sample.SCI" + std::string(30, 'x');
    const Outcome r = run(name40 + "TAIL\nsample.bathy\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" No file " + name40 + " to read\n"), std::string::npos) << r.out;
}

TEST_F(Dialogue, RestartAsksRangeAgainButNotNames) {
    // S and s each lead back to the closing prompt, and R leads to a new range, scale, skip and
    // label count. That prompt therefore appears four times: after the first answers, after S,
    // after s and after the restart.
    const Outcome r = run(kNames + "1 150\n2\n0\n5\nS\ns\nR\n10 20\n1\n0\n0\nQ\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(qpltest::count(r.out, "Name *.SCI"), 1);
    EXPECT_EQ(qpltest::count(r.out, "give first,last dive"), 2);
    EXPECT_EQ(qpltest::count(r.out, "(H)ardcopy, (S)mooth, (R)estart or (Q)uit:"), 4);
}

TEST_F(Dialogue, AnyOtherKeyEndsWithoutHardCopy) {
    // The empty line counts as a key too. All three runs share one folder, so the file check after
    // each also covers the runs before it.
    for (const char* key : {"x\n", "\n", "Q\n"}) {
        const Outcome r = run(kNames + "1 150\n2\n0\n5\n" + key);
        EXPECT_EQ(r.status, 0) << key;
        EXPECT_FALSE(fs::exists(dir_ / "OUT01.EPS")) << key;
    }
}

}  // namespace
