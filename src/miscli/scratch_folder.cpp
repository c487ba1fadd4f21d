/*
 * Makes a uniquely named folder, registers it and its files for removal on a signal, and copies a
 * finished file to a descriptor. Callers take a path from file(), write it whole, then send it
 * while the folder object still lives.
 */
#include "miscli/scratch_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "miscli/error.h"
#include "miscli/fd_io.h"
#include "miscli/signal_cleanup.h"

namespace miscli {

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/track.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer.
    name.push_back('\0');
    if (!::mkdtemp(name.data())) throw Error(Failure::system, pattern, std::strerror(errno), "create");
    path_ = name.data();
    slots_.push_back(remove_on_signal(path_, true));
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    // Names are released only after the removal, so a signal during it still finds them
    // registered.
    for (int slot : slots_) forget_on_signal(slot);
}

std::string ScratchFolder::file(const std::string& name) {
    std::string path = path_ + "/" + name;
    slots_.push_back(remove_on_signal(path));
    return path;
}

void send_file(const std::string& path, int fd, const std::string& shown) {
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw Error(Failure::system, shown, std::strerror(errno), "write");
    std::vector<char> buffer(std::size_t{1} << 16);
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) err = errno;
            break;
        }
        if ((err = write_all(fd, buffer.data(), static_cast<std::size_t>(n))) != 0) break;
    }
    ::close(in);
    // Read errors also surface here, under the name shown to the user.
    if (err) throw Error(Failure::system, shown, std::strerror(err), "write");
}

}  // namespace miscli
