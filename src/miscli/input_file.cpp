#include "miscli/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "miscli/error.h"

namespace miscli {

namespace {

// Whether a program holds the pipe open for writing though nothing is in
// it yet. Linux: a non-blocking tee of the pipe's bytes (which leaves them
// in it) says EAGAIN while a writer may still write, 0 when none holds it.
bool writer_holds_open(int fd) {
#if defined(__linux__)
    int scratch[2];
    if (::pipe2(scratch, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    const ssize_t n = ::tee(fd, scratch[1], 1, SPLICE_F_NONBLOCK);
    const bool waiting = n < 0 && errno == EAGAIN;
    ::close(scratch[0]);
    ::close(scratch[1]);
    return n > 0 || waiting;
#else
    (void)fd;
    return false;
#endif
}

// True once the pipe has a writer, or has had one since it was opened: its
// bytes are there, or it has closed the pipe again (which then reads as
// empty). A pipe that nobody ever opened for writing shows nothing to poll
// (no hang-up): at the end of the wait, whether a writer holds it open
// without having written decides.
bool await_writer(int fd, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + wait;
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        const int ready = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready > 0) return true;
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return true;  // the reads say what is wrong
        return writer_holds_open(fd);
    }
}

// "5 seconds", "1 second", "250 ms".
std::string duration_text(std::chrono::milliseconds wait) {
    const auto ms = wait.count();
    if (ms % 1000 != 0) return std::to_string(ms) + " ms";
    return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

int open_nonblocking(const std::string& path) {
    // A NUL would cut the name short and open some other file.
    if (path.find('\0') != std::string::npos) {
        errno = ENOENT;
        return -1;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool is_pipe(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// The pipe's wait for its writer; closes fd and throws when none came.
void wait_for_writer(int fd, const std::string& path, std::chrono::milliseconds wait) {
    if (await_writer(fd, wait)) return;
    ::close(fd);
    throw Error(Failure::unreadable, path, "no program opened this pipe for writing within " + duration_text(wait));
}

}  // namespace

int open_input(const std::string& path, std::chrono::milliseconds wait) {
    // Opened without waiting, so that a pipe's open returns at once; its
    // writer is then waited for here, for a bounded time.
    const int fd = open_nonblocking(path);
    if (fd < 0) return -1;
    if (is_pipe(fd)) wait_for_writer(fd, path, wait);
    // Reads wait for their bytes again, as in any file opened plainly.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* open_input_stream(const std::string& path, std::chrono::milliseconds wait) {
    const int fd = open_input(path, wait);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

}  // namespace miscli
