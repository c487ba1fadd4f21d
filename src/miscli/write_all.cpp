/*
 * Repeats write(2), advancing data and shrinking size by what each call took.
 */
#include "miscli/write_all.h"

#include <cerrno>

#include <unistd.h>

namespace miscli {

int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Without this a write taking nothing would loop forever.
        if (n == 0) return ENOSPC;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace miscli
