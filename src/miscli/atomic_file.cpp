#include "miscli/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "miscli/error.h"
#include "miscli/fd_io.h"
#include "miscli/signal_cleanup.h"

namespace miscli {

namespace {

// The open commit group's files, complete under their temporary names:
// one group a thread, so that a thread's files wait for its own group only.
thread_local std::vector<CommitGroup::Staged>* staging = nullptr;

// What comes before path's last name ("" for a bare name, "out/"), and
// that name.
std::pair<std::string, std::string> split_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The folder path is in, as the system calls take it.
std::string folder_of(const std::string& path) {
    const std::string before = split_path(path).first;
    return before.empty() ? "." : before;
}

// ".NAME.XXXXXX" next to path; a name too long to take the 8 more bytes is
// cut for the temporary one (mkostemp makes it unique whatever is cut), so
// that any name the folder accepts can be written.
std::string temp_pattern(const std::string& path) {
    const auto [before, base] = split_path(path);
    const long name_max = ::pathconf(folder_of(path).c_str(), _PC_NAME_MAX);
    const std::size_t room = (name_max > 8 ? static_cast<std::size_t>(name_max) : 255) - 8;
    return before + "." + base.substr(0, room) + ".XXXXXX";
}

// Why the rename of temp onto path would fail, found before any file of a
// group is renamed: 0 when nothing stands in its way that can be seen
// now. A folder under the name, a file system mounted on it, or a file in
// a sticky folder (as /tmp) that neither it nor its folder is ours.
int rename_fault(const std::string& temp, const std::string& path) {
    struct stat target {};
    if (::lstat(path.c_str(), &target) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(target.st_mode)) return EISDIR;
    struct stat made {};
    if (::stat(temp.c_str(), &made) != 0) return errno;
    if (made.st_dev != target.st_dev) return EXDEV;
    struct stat folder {};
    if (::stat(folder_of(path).c_str(), &folder) != 0) return errno;
    const uid_t me = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && me != 0 && target.st_uid != me && folder.st_uid != me) return EPERM;
    return 0;
}

// Read once for the process: reading the mask means setting it, and a
// file another thread creates meanwhile would get the wrong mode.
mode_t new_file_mode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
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
    slot_ = remove_on_signal(temp_);
    // A name that cannot be replaced fails now, before the file is made.
    if (const int err = rename_fault(temp_, path_)) fail("write", err);
}

AtomicFile::~AtomicFile() { abandon(); }

void AtomicFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        forget_on_signal(slot_);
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
    if (staging) {
        // Complete; it goes in place when the group is published.
        staging->push_back({temp_, path_, slot_});
        temp_.clear();
        return;
    }
    if (::rename(temp_.c_str(), path_.c_str()) != 0) fail("write", errno);
    forget_on_signal(slot_);
    temp_.clear();
}

CommitGroup::CommitGroup() {
    if (staging) throw Error(Failure::system, "", "a commit group is already open", "write");
    staging = &staged_;
}

CommitGroup::~CommitGroup() {
    for (const Staged& f : staged_) {
        ::unlink(f.temp.c_str());
        forget_on_signal(f.slot);
    }
    if (staging == &staged_) staging = nullptr;
}

void CommitGroup::publish() {
    if (staging == &staged_) staging = nullptr;
    // Every file is complete on the disk: the renames are all that is
    // left, and a rename within a folder that took the file does not fail
    // for want of room. What would make one fail (a folder made under a
    // name meanwhile, say) is looked for before the first, so that a
    // failure then replaces no old file.
    for (const Staged& f : staged_)
        if (const int err = rename_fault(f.temp, f.path)) throw Error(Failure::system, f.path, std::strerror(err), "write");
    while (!staged_.empty()) {
        const Staged f = staged_.front();
        if (::rename(f.temp.c_str(), f.path.c_str()) != 0) {
            const int err = errno;
            throw Error(Failure::system, f.path, std::strerror(err), "write");
        }
        forget_on_signal(f.slot);
        staged_.erase(staged_.begin());
    }
}

}  // namespace miscli
