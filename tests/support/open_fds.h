// The descriptors this process holds open, for the tests that check a
// piece of code closes every one it opened.
#pragma once

#include <dirent.h>

namespace testsupport {

inline int open_fds() {
    DIR* d = ::opendir("/proc/self/fd");
    int n = 0;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

}  // namespace testsupport
