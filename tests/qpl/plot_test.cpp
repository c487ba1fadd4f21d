// Plot lifecycle on real files: the OUTnn.EPS naming, what is written to
// the console, refusal when every name is taken, and failures of the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "orientation_support.h"
#include "qpl/colour.h"
#include "qpl/fill.h"
#include "qpl/plot.h"
#include "qpl_support.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

namespace fs = std::filesystem;
using qpltest::fatal_line;
using qpltest::read_file;
using qpltest::ScratchDir;
using qpltest::StdoutCapture;

std::string out_name(int k) {
    std::string s = "OUT00.EPS";
    s[3] = static_cast<char>('0' + k / 10);
    s[4] = static_cast<char>('0' + k % 10);
    return s;
}

// Names present in the directory, and the content each must keep.
void make_files(const std::set<int>& ks) {
    // Each file holds its own name, so a file written over or exchanged with another is noticed
    // when it is read back.
    for (int k : ks) qpltest::write_file(out_name(k), "keep " + out_name(k));
}

void expect_untouched(const std::set<int>& ks) {
    for (int k : ks) EXPECT_EQ(read_file(out_name(k)), "keep " + out_name(k)) << out_name(k);
}

TEST(HardCopyFile, TakesTheFirstFreeName) {
    struct Case {
        std::set<int> present;
        int expected;
    } cases[] = {
        {{}, 1}, {{1, 2}, 3}, {{2}, 1}, {{1, 3, 4}, 2}, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 10}, {{}, 1},
    };
    // The sixth row of the table is only a placeholder until here: with 1 to 98 taken, 99 is the
    // one name left.
    std::set<int> most;
    for (int k = 1; k <= 98; ++k) most.insert(k);
    cases[5].present = most;
    cases[5].expected = 99;
    for (const Case& c : cases) {
        // A new directory for each case, or the files of one case would count as taken names in
        // the next.
        ScratchDir dir;
        make_files(c.present);
        StdoutCapture out;
        ASSERT_TRUE(plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kPortrait));
        plot.ploti(1.0f, 2.0f, 3);
        plot.plclose();  // returns at once on a hard copy
        EXPECT_EQ(out.text(), " Open " + out_name(c.expected) + "\n");
        const std::string text = read_file(out_name(c.expected));
        EXPECT_EQ(text.substr(0, 24), "%!PS-Adobe-3.0 EPSF-3.0\n");
        // The point (1, 2) in inches is written in thousandths, 1000 2000. Searching for the move
        // together with the closing lines also shows that nothing comes between them.
        EXPECT_NE(text.find("\n1000 2000 M\n0 0 moveto stroke showpage\n%%EOF\n"), std::string::npos);
        expect_untouched(c.present);
        qpltest::expect_gs_renders_file(dir.path() / out_name(c.expected));
    }
}

TEST(HardCopyFile, TwoHardCopiesGoToTwoCompleteFiles) {
    ScratchDir dir;
    StdoutCapture out;
    ASSERT_TRUE(plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kLandscape));
    plot.ploti(1.0f, 1.0f, 3);
    plot.plclosnow();
    ASSERT_TRUE(plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kPortrait));
    plot.ploti(2.0f, 2.0f, 3);
    plot.plclose();
    EXPECT_EQ(out.text(), " Open OUT01.EPS\n Open OUT02.EPS\n");
    const auto a = qpltest::lines(read_file("OUT01.EPS"));
    const auto b = qpltest::lines(read_file("OUT02.EPS"));
    ASSERT_EQ(a.size(), 17u);
    // A page with nothing drawn has 16 lines and the single move adds one. Index 14 is therefore
    // the third line from the end, just before the stroke line and %%EOF.
    ASSERT_EQ(b.size(), 17u);
    // The landscape page is turned onto the upright sheet, 8 inches wide, so one coordinate is
    // measured from the opposite edge: 8 - 1 = 7, written as 7000. The portrait point below goes
    // through as it is.
    EXPECT_EQ(a[14], "7000 1000 M");
    EXPECT_EQ(b[14], "2000 2000 M");
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a.back(), "%%EOF");
    EXPECT_EQ(b.back(), "%%EOF");
}

TEST(HardCopyFile, AllNamesTakenRefusesAndTouchesNothing) {
    ScratchDir dir;
    std::set<int> all;
    for (int k = 1; k <= 99; ++k) all.insert(k);
    make_files(all);
    // Both fields differ from what the refused call asks for, so a change to either one would show
    // afterwards.
    plot.devcom = {qpl::DeviceKind::screen, qpltest::kPortrait};
    StdoutCapture out;
    EXPECT_FALSE(plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kLandscape));
    EXPECT_EQ(out.text(), " No hard copy: OUT01.EPS to OUT99.EPS all exist\n");
    // Nothing is open; devcom still names the previous plot.
    EXPECT_EQ(plot.devcom.device, qpl::DeviceKind::screen);
    EXPECT_EQ(plot.devcom.orient, qpltest::kPortrait);
    expect_untouched(all);
    // The contents of the 99 files are checked above; the count rules out a further file beside
    // them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 99);
}

TEST(HardCopyFile, NamesTakenByLinksOrDirectoriesAreSkippedNotFollowed) {
    ScratchDir dir;
    // A dangling link looks free to a plain existence test; creating through
    // it would make a file elsewhere.
    fs::create_symlink(dir.path() / "elsewhere.EPS", "OUT01.EPS");
    fs::create_directory("OUT02.EPS");
    StdoutCapture out;
    ASSERT_TRUE(plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kPortrait));
    plot.plclosnow();
    EXPECT_EQ(out.text(), " Open OUT03.EPS\n");
    EXPECT_FALSE(fs::exists(dir.path() / "elsewhere.EPS"));
    // is_symlink looks at the link itself, not at its target, so this fails if a plain file has
    // replaced the link.
    EXPECT_TRUE(fs::is_symlink("OUT01.EPS"));
    EXPECT_TRUE(fs::is_directory("OUT02.EPS"));
}

TEST(HardCopyFile, AFileKindMakesAHardCopy) {
    ScratchDir dir;
    StdoutCapture out;
    ASSERT_TRUE(plot.plopen(qpl::DeviceKind::file, qpltest::kPortrait));
    // The kind asked for is not the kind recorded: devcom names the hard copy that was really
    // opened.
    EXPECT_EQ(plot.devcom.device, qpl::DeviceKind::hard_copy);
    plot.color(0);
    plot.plclosnow();
    EXPECT_EQ(out.text(), " Open OUT01.EPS\n");
    EXPECT_EQ(qpltest::lines(read_file("OUT01.EPS")).size(), 17u);
}

TEST(HardCopyFile, ADirectoryThatTakesNoFileEndsTheProgram) {
    ScratchDir dir;
    // The process ends up standing in a directory that has been removed. No name is taken there,
    // yet no file can be created either.
    fs::create_directory("gone");
    fs::current_path("gone");
    fs::remove(dir.path() / "gone");
    StdoutCapture out;
    EXPECT_EQ(fatal_line([] { plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kPortrait); }), " Cannot create OUT01.EPS: No such file or directory");
    EXPECT_EQ(out.text(), "");
    // Back to a directory that exists, since relative names would go on failing for whatever runs
    // next.
    fs::current_path(dir.path());
}

TEST(HardCopyFile, AWriteFailureEndsTheProgramAndLeavesNoBrokenFile) {
    ScratchDir dir;
    StdoutCapture out;
    const std::string line = qpltest::fatal_line_within_file_size(4096, [] {
        ASSERT_TRUE(plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kPortrait));
        for (int i = 0; i < 100000; ++i) plot.ploti(1.0f, 1.0f, 2);
        plot.plclosnow();
    });
    EXPECT_EQ(line, " Cannot write OUT01.EPS: File too large");
    EXPECT_FALSE(fs::exists("OUT01.EPS"));
    // The next hard copy starts clean.
    ASSERT_TRUE(plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kPortrait));
    plot.plclosnow();
    // 16 lines is a page with nothing drawn; strokes left over from the failed plot would make it
    // longer.
    EXPECT_EQ(qpltest::lines(read_file("OUT01.EPS")).size(), 16u);
}

TEST(HardCopyFile, AProgramEndingWithTheHardCopyOpenLeavesNoBrokenFile) {
    ScratchDir dir;
    // Text still in the buffer would be copied by the fork and could be printed by both processes.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kPortrait);
        plot.ploti(1.0f, 1.0f, 3);
        // std::exit runs the destructors of static objects, the global plot among them; _exit
        // would skip them and with them the ending this test is about.
        std::exit(1);  // as main does after an error line
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit. The value 1 shows that the child
    // came to its last line and did not crash earlier.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_FALSE(fs::exists("OUT01.EPS"));
}

TEST(HardCopyFile, OpeningAgainFinishesThePlotStillOpen) {
    ScratchDir dir;
    StdoutCapture out;
    ASSERT_TRUE(plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kPortrait));
    plot.ploti(1.0f, 1.0f, 3);
    ASSERT_TRUE(plot.plopen(qpl::DeviceKind::hard_copy, qpltest::kPortrait));
    plot.plclosnow();
    // The first plot was never closed by the test, so its move and its last line are there only if
    // the second plopen finished it.
    EXPECT_EQ(qpltest::lines(read_file("OUT01.EPS")).size(), 17u);
    EXPECT_EQ(qpltest::lines(read_file("OUT01.EPS")).back(), "%%EOF");
    EXPECT_EQ(qpltest::lines(read_file("OUT02.EPS")).size(), 16u);
}

}  // namespace
