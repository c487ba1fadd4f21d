// Moving a whole buffer through a file descriptor: write(2) and read(2) may
// move less than they are asked to, or be interrupted by a signal before
// they move anything.
#pragma once

#include <cstddef>

namespace miscli {

// Writes all size bytes of data to fd, going on after short and
// interrupted writes. Returns 0, or the errno of the failure (ENOSPC for a
// write that takes nothing without saying why).
int write_all(int fd, const void* data, std::size_t size);

// Reads exactly size bytes from fd into data, going on after short and
// interrupted reads. False at the end of input or on a failure.
bool read_all(int fd, void* data, std::size_t size);

}  // namespace miscli
