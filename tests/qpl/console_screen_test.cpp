// The console stand-in for the window, as a run without a display meets
// it: each case runs in a child process whose standard input is a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orientation_support.h"
#include "miscli/error.h"
#include "miscli/freeform.h"
#include "qpl/colour.h"
#include "qpl/fill.h"
#include "qpl/plot.h"
#include "qpl_support.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

// What a child left behind: its standard output, its standard error and its exit status, or -1
// when it did not exit by itself, as after a signal.
struct ChildRun {
    std::string out;
    std::string err;
    int status;
};

// body runs in a child with the given input and DISPLAY (nullptr: unset);
// an error line is printed and gives status 1, as main does.
ChildRun run_child(const std::string& input, const std::function<void()>& body, const char* display = nullptr) {
    // mkstemp writes the name it chose over the X's, so these must be writable arrays; the names
    // serve again for reading and removal.
    char in_name[] = "/tmp/qpl_in_XXXXXX";
    char out_name[] = "/tmp/qpl_out_XXXXXX";
    char err_name[] = "/tmp/qpl_err_XXXXXX";
    const int in = mkstemp(in_name);
    const int out = mkstemp(out_name);
    const int err = mkstemp(err_name);
    qpltest::write_file(in_name, input);
    // Text still buffered here would be copied into the child by fork and come out in the child's
    // own output file.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Leaves DISPLAY as the one setting of the two that a case controls.
        unsetenv("WAYLAND_DISPLAY");
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        int status = 0;
        try {
            body();
        } catch (const miscli::Error& f) {
            std::fflush(stdout);
            std::puts(f.line().c_str());
            status = 1;
        }
        std::fflush(stdout);
        // _exit keeps the child from going on with the rest of the test run and from running exit
        // handlers. It does not flush stdio, hence the flush just before.
        _exit(status);
    }
    int ws = 0;
    // The output files are complete only once the child has ended, so they are read after this.
    waitpid(pid, &ws, 0);
    ChildRun r{qpltest::read_file(out_name), qpltest::read_file(err_name), WIFEXITED(ws) ? WEXITSTATUS(ws) : -1};
    for (int fd : {in, out, err}) ::close(fd);
    for (const char* n : {in_name, out_name, err_name}) std::remove(n);
    return r;
}

const char* const kPrompt = "(H)ardcopy, (S)mooth, (R)estart or (Q)uit";
// The prompt as it is printed: a blank before it, a colon and a line end after it.
const std::string kPromptLine = " (H)ardcopy, (S)mooth, (R)estart or (Q)uit:\n";

// One screen pass: a picture drawn, the command asked, the window closed.
void pass() {
    plot.plopen(qpl::DeviceKind::screen, qpltest::kPortrait);
    plot.defcol(6);
    plot.linwid(15);
    plot.color(2);
    plot.ploti(1.0f, 1.0f, 3);
    plot.ploti(2.0f, 2.0f, 2);
    plot.shaderect(1.0f, 1.0f, 2.0f, 2.0f);
    const char a = plot.getchar(kPrompt, 'x');
    // Closes without asking for an empty line, unlike plclose, so one pass uses up one line of
    // input.
    plot.plclosnow();
    std::printf("[%c]\n", a);
}

// The first character counts even when it is a blank: "  s" answers blank, not s. An empty line
// also answers blank, and a last line without a line end is still an answer.
TEST(ConsoleScreen, PromptLineAndFirstCharacterOfTheAnswer) {
    struct Case {
        const char* input;
        const char* answer;
    } cases[] = {
        {"h\n", "[h]\n"}, {"Hardcopy please\n", "[H]\n"}, {"\n", "[ ]\n"},
        {"  s\n", "[ ]\n"}, {"q\r\n", "[q]\n"}, {"r", "[r]\n"},
    };
    for (const Case& c : cases) {
        const ChildRun r = run_child(c.input, pass);
        EXPECT_EQ(r.out, kPromptLine + c.answer) << c.input;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(ConsoleScreen, EachAnswerTakesOneLine) {
    const ChildRun r = run_child("s\n\nq\n", [] {
        for (int i = 0; i < 3; ++i) pass();
    });
    EXPECT_EQ(r.out, kPromptLine + "[s]\n" + kPromptLine + "[ ]\n" + kPromptLine + "[q]\n");
    EXPECT_EQ(r.status, 0);
}

TEST(ConsoleScreen, EndOfInputEndsTheProgram) {
    const ChildRun r = run_child("", pass);
    EXPECT_EQ(r.out, kPromptLine + " Input error: end of input while reading the answer to the prompt\n");
    EXPECT_EQ(r.status, 1);
}

// Lines that are not empty are passed over: "x" and "anything" go, the empty line closes the plot,
// and "after" is left for the next reader.
TEST(ConsoleScreen, CloseWaitsForAnEmptyLine) {
    const ChildRun r = run_child("x\nanything\n\nafter\n", [] {
        plot.plopen(qpl::DeviceKind::screen, qpltest::kPortrait);
        plot.plclose();
        std::puts("closed");
        std::puts(miscli::console_in().read_line("rest").c_str());
    });
    EXPECT_EQ(r.out, " Close window to continue\nclosed\nafter\n");
    EXPECT_EQ(r.status, 0);
    const ChildRun eof = run_child("x\n", [] {
        plot.plopen(qpl::DeviceKind::screen, qpltest::kPortrait);
        plot.plclose();
    });
    EXPECT_EQ(eof.out,
              " Close window to continue\n Input error: end of input while reading the empty line that closes the "
              "plot\n");
    EXPECT_EQ(eof.status, 1);
}

// The display is named but not there: the console takes over with nothing on standard error.
TEST(ConsoleScreen, ADisplayThatCannotBeOpenedFallsBackQuietly) {
    const ChildRun r = run_child("k\n", pass, ":4321");
    EXPECT_EQ(r.out, kPromptLine + "[k]\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
