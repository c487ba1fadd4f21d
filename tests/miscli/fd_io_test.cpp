// Writing a whole buffer: everything arrives through signals that cut
// writes short or interrupt them, and a refusal comes back as its errno.
#include "miscli/fd_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

extern "C" void on_alarm(int) {}

// A pipe's reader that starts late and takes small pieces, while a timer
// keeps interrupting the writer: its writes come back short or with EINTR.
TEST(WriteAll, EveryByteArrivesThroughInterruptedWrites) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    // The reader never takes the signal: it goes to the writer.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr), 0);
    std::string got;
    std::thread reader([&] {
        ::usleep(20000);
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;)
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    });
    ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr), 0);
    struct sigaction sa {}, old {};
    sa.sa_handler = on_alarm;  // no SA_RESTART: a blocked write returns early
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(::sigaction(SIGALRM, &sa, &old), 0);
    const itimerval every_ms{{0, 1000}, {0, 1000}};
    ASSERT_EQ(::setitimer(ITIMER_REAL, &every_ms, nullptr), 0);

    std::string data(std::size_t{1} << 22, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
    const int err = miscli::write_all(fds[1], data.data(), data.size());

    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &old, nullptr);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(got == data) << got.size() << " of " << data.size() << " bytes arrived";
}

TEST(WriteAll, ARefusalIsItsErrno) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(miscli::write_all(full, "x", 1), ENOSPC);
    ::close(full);
    EXPECT_EQ(miscli::write_all(-1, "x", 1), EBADF);
    // Nothing to write succeeds without a look at the descriptor.
    EXPECT_EQ(miscli::write_all(-1, "", 0), 0);
}

}  // namespace
