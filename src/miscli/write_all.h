// Writing a whole buffer to a file descriptor: write(2) may take less than
// it is given, or be interrupted by a signal before it takes anything.
#pragma once

#include <cstddef>

namespace miscli {

// Writes all size bytes of data to fd, going on after short and
// interrupted writes. Returns 0, or the errno of the failure (ENOSPC for a
// write that takes nothing without saying why).
int write_all(int fd, const char* data, std::size_t size);

}  // namespace miscli
