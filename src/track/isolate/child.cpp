#include "track/isolate/child.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>

#include "miscli/error.h"

namespace track::isolate {

namespace {

// The reply: kind and text length, the text (console lines, or the error),
// then for a finished read what the work sends.
enum : std::int32_t { kDone = 0, kRefused = 1 };
struct Head {
    std::int32_t kind;
    std::uint32_t text_len;
};
constexpr std::uint32_t kMaxText = 1u << 20;
constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 30;

// An error as the reply's text: its kind, then subject, reason and context
// each ended by a NUL; and back.
std::string encode(const miscli::Error& e) {
    std::string s(1, static_cast<char>(e.failure()));
    for (const std::string* part : {&e.subject(), &e.reason(), &e.context()}) {
        s += *part;
        s += '\0';
    }
    return s;
}

miscli::Error decode(const std::string& s, const std::string& name) {
    std::string parts[3];
    std::size_t at = 1, k = 0;
    for (; k < 3 && at <= s.size(); ++k) {
        const std::size_t end = s.find('\0', at);
        if (end == std::string::npos) break;
        parts[k] = s.substr(at, end - at);
        at = end + 1;
    }
    const int failure = s.empty() ? -1 : static_cast<unsigned char>(s[0]);
    if (k != 3 || failure > static_cast<int>(miscli::Failure::system))
        return miscli::Error(miscli::Failure::system, name, "its reply was damaged", "run the reader process for");
    return miscli::Error(static_cast<miscli::Failure>(failure), parts[0], parts[1], parts[2]);
}

}  // namespace

bool write_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool read_all(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

namespace {

// What the console got in the child, taken back from its memory file.
std::string console_text(int mfd) {
    std::fflush(stdout);
    std::string text;
    char buf[4096];
    if (::lseek(mfd, 0, SEEK_SET) != 0) return text;
    for (ssize_t r; (r = ::read(mfd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(r));
    return text;
}

double cpu_used() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

[[noreturn]] void child(int out, const std::string& name, double seconds,
                        const std::function<Send()>& work) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // no reader left behind if the program goes
    const int mfd = ::memfd_create("track-console", 0);
    if (mfd < 0 || ::dup2(mfd, STDOUT_FILENO) < 0) ::_exit(3);
    Head head{};
    std::string text;
    Send send;
    try {
        child_budget(seconds);
        send = work();
        head.kind = kDone;
        text = console_text(mfd);
    } catch (const miscli::Error& e) {
        head.kind = kRefused;
        text = encode(e);
    } catch (const std::exception& e) {  // no memory for the read's buffers
        head.kind = kRefused;
        text = encode(miscli::Error(miscli::Failure::system, name, e.what(), "find memory to read"));
    }
    head.text_len = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), kMaxText));
    bool ok = write_all(out, &head, sizeof head) && write_all(out, text.data(), head.text_len);
    if (ok && head.kind == kDone && send) ok = send(out);
    ::_exit(ok ? 0 : 4);
}

[[noreturn]] void died(const std::string& name, int status) {
    // A child that ends by itself with a status of its own failed in our
    // code (its console or its reply), not on the file.
    if (WIFEXITED(status))
        throw miscli::Error(miscli::Failure::system, name,
                            "it ended with status " + std::to_string(WEXITSTATUS(status)),
                            "run the reader process for");
    std::string why = "the netCDF library failed on this file";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        why = "the netCDF library did not finish reading this file in its time";
    else if (WIFSIGNALED(status))
        why += " (signal " + std::to_string(WTERMSIG(status)) + ")";
    throw miscli::Error(miscli::Failure::unreadable, name, why);
}

[[noreturn]] void system_failure(const std::string& name, int err) {
    throw miscli::Error(miscli::Failure::system, name, std::strerror(err), "start a reader process for");
}

}  // namespace

void run_child(const std::string& name, double seconds, const std::function<Send()>& work,
               const Receive& receive) {
    int fds[2];
    if (::pipe(fds) != 0) system_failure(name, errno);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        system_failure(name, err);
    }
    if (pid == 0) {
        ::close(fds[0]);
        child(fds[1], name, seconds, work);
    }
    ::close(fds[1]);
    Head head{};
    std::string text;
    bool ok = read_all(fds[0], &head, sizeof head) && head.text_len <= kMaxText;
    if (ok) {
        text.resize(head.text_len);
        ok = read_all(fds[0], text.data(), text.size());
    }
    if (ok && head.kind == kDone) ok = receive(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) died(name, status);
    if (head.kind != kDone) throw decode(text, name);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void child_budget(double seconds) {
    const rlimit lim{static_cast<rlim_t>(cpu_used() + seconds) + 1, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CPU, &lim);
}

std::string run_isolated(const std::string& name, double seconds,
                            const std::function<std::string()>& work) {
    std::string bytes;
    run_child(
        name, seconds,
        [&]() -> Send {
            return [result = work()](int fd) {
                const std::uint64_t n = result.size();
                return write_all(fd, &n, sizeof n) && write_all(fd, result.data(), result.size());
            };
        },
        [&](int fd) {
            std::uint64_t n = 0;
            if (!read_all(fd, &n, sizeof n) || n > kMaxBytes) return false;
            bytes.resize(static_cast<std::size_t>(n));
            return read_all(fd, bytes.data(), bytes.size());
        });
    return bytes;
}

}  // namespace track::isolate
