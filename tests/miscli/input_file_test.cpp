// Opening an input file: a named pipe waits a bounded time for its writer
// and then reads as any file, whatever the writer does (writes at once,
// holds the pipe open and writes late, closes it without writing); one
// that no program opens for writing is one error in its time, with no
// descriptor left open.
#include "miscli/input_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "miscli/error.h"
#include "open_fds.h"
#include "qpl_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWait = 500ms;

using testsupport::open_fds;

// Everything fd reads until its end.
std::string read_all(int fd) {
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) return "read failed: " + std::to_string(errno);
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// What the program at the other end of a pipe does.
enum class Writer { none, writes, writes_late, closes };

// Plays the writer of the pipe at path: opens it (as soon as a reader has),
// then waits `after`, writes `text` (unless it closes at once) and closes.
std::thread play(Writer w, const std::string& path, const std::string& text) {
    if (w == Writer::none) return {};
    return std::thread([=] {
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0) return;
        if (w == Writer::writes_late) std::this_thread::sleep_for(kWait * 2);
        if (w != Writer::closes) static_cast<void>(::write(fd, text.data(), text.size()));
        ::close(fd);
    });
}

TEST(OpenInput, APipeWaitsForItsWriterThenReadsAsAFile) {
    const qpltest::ScratchDir dir;
    const int fds = open_fds();
    const struct {
        const char* what;
        Writer writer;
        const char* read;  // nullptr: refused
    } cases[] = {
        {"no program writes", Writer::none, nullptr},
        {"a writer writes at once", Writer::writes, "depths\n"},
        {"a writer holds it open and writes after the wait", Writer::writes_late, "depths\n"},
        {"a writer closes it without writing", Writer::closes, ""},
    };
    ::alarm(30);  // a guard only: an open that waits for ever fails the test instead of stalling it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::mkfifo("grid.pipe", 0600), 0);
        std::thread writer = play(c.writer, "grid.pipe", "depths\n");
        const auto t0 = Clock::now();
        try {
            const int fd = miscli::open_input("grid.pipe", kWait);
            ASSERT_GE(fd, 0);
            // The reads wait for the bytes of a late writer.
            EXPECT_EQ(read_all(fd), c.read ? c.read : "(refused)");
            ::close(fd);
        } catch (const miscli::Error& e) {
            EXPECT_EQ(c.read, nullptr) << e.line();
            EXPECT_EQ(e.failure(), miscli::Failure::unreadable);
            EXPECT_EQ(e.line(), " Cannot read grid.pipe: no program opened this pipe for writing within 500 ms");
            EXPECT_LT(Clock::now() - t0, kWait + 2s);
        }
        if (writer.joinable()) writer.join();
        ::unlink("grid.pipe");
        EXPECT_EQ(open_fds(), fds);
    }
    ::alarm(0);
}

TEST(OpenInput, FilesOpenAsEver) {
    const qpltest::ScratchDir dir;
    qpltest::write_file("S.SCI", "dive 1\n");
    const int fd = miscli::open_input("S.SCI");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(read_all(fd), "dive 1\n");
    ::close(fd);

    errno = 0;
    EXPECT_EQ(miscli::open_input("none.SCI"), -1);
    EXPECT_EQ(errno, ENOENT);
    // A NUL would cut the name to one that is there.
    EXPECT_EQ(miscli::open_input(std::string("S.SCI\0x", 7)), -1);

    std::FILE* f = miscli::open_input_stream("S.SCI");
    ASSERT_NE(f, nullptr);
    char line[16] = {};
    EXPECT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "dive 1\n");
    std::fclose(f);
    EXPECT_EQ(miscli::open_input_stream("none.SCI"), nullptr);
}

}  // namespace
