#include "miscli/signal_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace miscli {

namespace {

// The names, in fixed buffers, as a handler may touch nothing else.
// Several are pending at once while a run writes more than one output, or
// while plot contexts on several threads write theirs. Process-wide on
// purpose: the handler is the process's. A slot is claimed by one thread
// at a time (free -> claimed, by a lock-free compare-and-swap that a
// handler may read too), filled, then marked set; the handler removes only
// set ones.
constexpr int kSlots = 40;
enum SlotState : int { kFree, kClaimed, kFile, kFolder };
char names[kSlots][4096];
std::atomic<int> state[kSlots] = {};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void remove_and_die(int sig) {
    for (int i = 0; i < kSlots; ++i)
        if (state[i].load() == kFile) ::unlink(names[i]);
    for (int i = 0; i < kSlots; ++i)
        if (state[i].load() == kFolder) ::rmdir(names[i]);
    std::signal(sig, SIG_DFL);
    // Blocked in this thread (an archive run waits for its interrupts), the
    // signal must still end the program now.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(sig);
}

// Every signal whose default action ends the program. SIGXFSZ is left
// out: it is ignored, so that a write over a file-size limit fails with
// EFBIG, which is reported.
constexpr int kEnding[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGPIPE, SIGALRM, SIGTERM,
                           SIGUSR1, SIGUSR2,   SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL};

void install() {
    for (int sig : kEnding) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL) {
            struct sigaction sa {};
            sa.sa_handler = remove_and_die;
            sigemptyset(&sa.sa_mask);
            ::sigaction(sig, &sa, nullptr);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void guard_signals() {
    static const bool done = [] {
        install();
        return true;
    }();
    (void)done;
}

int remove_on_signal(const std::string& path, bool folder) {
    guard_signals();
    if (path.size() >= sizeof names[0]) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!state[i].compare_exchange_strong(expected, kClaimed)) continue;
        std::memcpy(names[i], path.c_str(), path.size() + 1);
        state[i].store(folder ? kFolder : kFile);
        return i;
    }
    return -1;
}

void forget_on_signal(int slot) {
    if (slot >= 0 && slot < kSlots) state[slot].store(kFree);
}

}  // namespace miscli
