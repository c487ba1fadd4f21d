/*
 * Sends descriptor 1 into an anonymous memory file and keeps a duplicate of the old one, so
 * whatever is written to standard output collects there until end_hold() puts it back. memory_
 * below 0 means nothing is held, which makes a second ending harmless.
 */
#include "miscli/console_hold.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace miscli {

ConsoleHold::ConsoleHold() {
    std::fflush(stdout);
    memory_ = ::memfd_create("track-console", MFD_CLOEXEC);
    if (memory_ < 0) return;
    saved_ = ::dup(STDOUT_FILENO);
    if (saved_ < 0 || ::dup2(memory_, STDOUT_FILENO) < 0) {
        if (saved_ >= 0) ::close(saved_);
        ::close(memory_);
        saved_ = memory_ = -1;
    }
}

ConsoleHold::~ConsoleHold() { end_hold(); }

std::string ConsoleHold::end_hold() {
    std::string text;
    if (memory_ < 0) return text;
    // Text still in stdio's buffer belongs to the hold, so it must reach memory before the
    // descriptor changes.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    char buf[4096];
    if (::lseek(memory_, 0, SEEK_SET) == 0)
        for (ssize_t r; (r = ::read(memory_, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(r));
    ::close(memory_);
    saved_ = memory_ = -1;
    return text;
}

void ConsoleHold::release() {
    const std::string text = end_hold();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace miscli
