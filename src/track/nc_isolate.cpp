#include "track/nc_isolate.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "miscli/fatal.h"
#include "track/nc_bathy.h"

namespace track {

namespace {

// The reply: kind, text length, the text (console lines, or the Fatal
// line), and for a block its window and nj rows of ni depths.
enum : std::int32_t { kBlock = 0, kRefused = 1 };
struct Head {
    std::int32_t kind;
    std::uint32_t text_len;
    BathyWindow window;
};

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

// What the console got in the child, taken back from its memory file.
std::string console_text(int mfd) {
    std::fflush(stdout);
    std::string text;
    char buf[4096];
    if (::lseek(mfd, 0, SEEK_SET) != 0) return text;
    for (ssize_t r; (r = ::read(mfd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(r));
    return text;
}

// A damaged file can also make the libraries loop for ever: the child
// gets a budget of processor time, a few seconds to open the file (any
// sane file's header takes milliseconds) and then more by the size of its
// block, and the system stops it when that is spent.
constexpr double kOpenSeconds = 5.0;
constexpr double kReadSeconds = 10.0;
constexpr double kSecondsPerCell = 1e-6;  // far beyond inflating and converting a value

double cpu_used() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

void cpu_budget(double seconds) {
    const rlimit lim{static_cast<rlim_t>(cpu_used() + seconds) + 1, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CPU, &lim);
}

// The cells the block's reads go through: rows times the file columns
// they span.
double cells_read(const BlockPlan& p) {
    if (p.lon.src.empty()) return 0.0;
    const double span = static_cast<double>(p.lon.src.size()) * static_cast<double>(p.lon.stride);
    return static_cast<double>(p.lat.src.size()) * span;
}

[[noreturn]] void child(int out, const std::string& path, const MapLimits& limits, BathyGrid& grid) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // no reader left behind if the program goes
    const int mfd = ::memfd_create("track-console", 0);
    if (mfd < 0 || ::dup2(mfd, STDOUT_FILENO) < 0) ::_exit(3);
    Head head{};
    std::string text;
    try {
        cpu_budget(kOpenSeconds);
        NcBathy b = open_nc_bathy(path);
        cpu_budget(kReadSeconds + kSecondsPerCell * cells_read(plan_block(b.grid, limits)));
        head.window = read_nc_block(b, limits, grid);
        head.kind = kBlock;
        text = console_text(mfd);
    } catch (const miscli::Fatal& f) {
        head.kind = kRefused;
        text = f.line();
    } catch (const std::exception& e) {  // no memory for the block's buffers
        head.kind = kRefused;
        text = " Cannot read " + path + ": " + e.what();
    }
    head.text_len = static_cast<std::uint32_t>(text.size());
    bool ok = write_all(out, &head, sizeof head) && write_all(out, text.data(), text.size());
    if (ok && head.kind == kBlock)
        for (int k = 1; ok && k <= head.window.nj; ++k)
            ok = write_all(out, &grid.at(1, k), static_cast<std::size_t>(head.window.ni) * sizeof(float));
    ::_exit(ok ? 0 : 4);
}

[[noreturn]] void died(const std::string& path, int status) {
    std::string why = "the netCDF library failed on this file";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        why = "the netCDF library did not finish reading this file in its time";
    else if (WIFSIGNALED(status))
        why += " (signal " + std::to_string(WTERMSIG(status)) + ")";
    throw miscli::Fatal(" Cannot read " + path + ": " + why);
}

}  // namespace

BathyWindow read_nc_isolated(const std::string& path, const MapLimits& limits, BathyGrid& grid) {
    int fds[2];
    if (::pipe(fds) != 0) throw miscli::Fatal(" Cannot read " + path + ": " + std::strerror(errno));
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw miscli::Fatal(" Cannot read " + path + ": " + std::strerror(errno));
    }
    if (pid == 0) {
        ::close(fds[0]);
        child(fds[1], path, limits, grid);
    }
    ::close(fds[1]);
    Head head{};
    std::string text;
    bool ok = read_all(fds[0], &head, sizeof head) && head.text_len <= (1u << 20);
    if (ok) {
        text.resize(head.text_len);
        ok = read_all(fds[0], text.data(), text.size());
    }
    const BathyWindow& w = head.window;
    if (ok && head.kind == kBlock) {
        ok = w.ni >= 0 && w.ni <= MXGRID && w.nj >= 0 && w.nj <= MXGRID;
        for (int k = 1; ok && k <= w.nj; ++k)
            ok = read_all(fds[0], &grid.at(1, k), static_cast<std::size_t>(w.ni) * sizeof(float));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) died(path, status);
    if (head.kind != kBlock) throw miscli::Fatal(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    grid.nx = w.ni;
    grid.ny = w.nj;
    grid.lon0 = w.lon0;
    grid.lat0 = w.lat0;
    grid.dlon = w.dlon;
    grid.dlat = w.dlat;
    return w;
}

}  // namespace track
