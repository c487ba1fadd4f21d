#include "miscli/atomic_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "miscli/error.h"
#include "miscli/fd_io.h"

namespace miscli {

namespace {

// The temporary name of the file being written, for the signal handler:
// a fixed buffer, as a handler may touch nothing else. One file at a time.
char pending[4096];
volatile std::sig_atomic_t pending_set = 0;

extern "C" void remove_pending_and_die(int sig) {
    if (pending_set) ::unlink(pending);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Interrupts that would otherwise end the program with the temporary file
// still there remove it first; a signal the caller ignores stays ignored.
void guard_signals() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
            struct sigaction sa {};
            sa.sa_handler = remove_pending_and_die;
            sigemptyset(&sa.sa_mask);
            ::sigaction(sig, &sa, nullptr);
        }
    }
    // Over a file-size limit a write then fails with EFBIG, which is
    // reported, instead of the program being killed mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
}

void set_pending(const std::string& temp) {
    if (temp.size() < sizeof pending) {
        std::memcpy(pending, temp.c_str(), temp.size() + 1);
        pending_set = 1;
    }
}

void clear_pending() { pending_set = 0; }

std::string temp_pattern(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + base + ".XXXXXX";
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    guard_signals();
    std::string pattern = temp_pattern(path_);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) fail("create", errno);
    temp_ = name.data();
    set_pending(temp_);
}

AtomicFile::~AtomicFile() { abandon(); }

void AtomicFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        clear_pending();
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void AtomicFile::fail(const char* what, int err) { fail(what, std::string(std::strerror(err))); }

void AtomicFile::fail(const char* what, const std::string& reason) {
    abandon();
    throw Error(Failure::system, path_, reason, what);
}

int AtomicFile::write_some(const char* data, std::size_t size) {
    if (fd_ < 0) return EBADF;
    return write_all(fd_, data, size);
}

void AtomicFile::write(const char* data, std::size_t size) {
    if (const int err = write_some(data, size)) fail("write", err);
}

void AtomicFile::commit() {
    struct stat old {};
    const mode_t mode =
        ::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : new_file_mode();
    if (::fchmod(fd_, mode) != 0) fail("write", errno);
    // On the disk before the name points at it: after a crash the name
    // holds the old file or the new one, not an empty one.
    if (::fsync(fd_) != 0 && errno != EINVAL) fail("write", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("write", errno);
    if (::rename(temp_.c_str(), path_.c_str()) != 0) fail("write", errno);
    clear_pending();
    temp_.clear();
}

}  // namespace miscli
