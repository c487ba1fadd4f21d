/*
 * Loops around write(2) and read(2) that advance a pointer and shrink the count left only after a
 * call that moved bytes.
 */
#include "miscli/fd_io.h"

#include <cerrno>

#include <unistd.h>

namespace miscli {

int write_all(int fd, const void* buffer, std::size_t size) {
    const char* data = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Going on after 0 could loop forever, and errno is not set for it.
        if (n == 0) return ENOSPC;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

bool read_all(int fd, void* buffer, std::size_t size) {
    char* data = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // Bytes that came before the end or the failure stay in buffer.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace miscli
