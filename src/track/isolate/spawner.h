// The processes that read for the program, and the one process that starts
// them. A fork copies only the thread that calls it: in a program whose
// other threads (the window kit's) may hold a lock, the child could wait
// on that lock for ever. So the program forks once, while it runs one
// thread: the spawner. The spawner never starts a thread; it forks every
// reader process the program asks for, hands the program the reader's
// pipe ends and reaps the reader when the program is done with it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "track/isolate/fd.h"

namespace track::isolate {

// The threads this process runs (the entries of /proc/self/task).
int thread_count();

// fork(), refused with a system failure naming `name` while this process
// runs more than one thread.
pid_t fork_alone(const std::string& name);

// A reader process's loop: requests arrive on `in`, replies leave on `out`;
// it never returns.
using Serve = void (*)(int in, int out);

class Spawner;

// A reader process, owned: its id and the program's ends of its two pipes
// (close-on-exec). When it goes, the descriptors are closed and the process
// is killed and reaped, whatever path led there.
class Worker {
public:
    Worker(Spawner& spawner, pid_t pid, Fd to, Fd from)
        : spawner_(&spawner), pid_(pid), to_(std::move(to)), from_(std::move(from)) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker();

    int to() const noexcept { return to_.get(); }      // requests
    int from() const noexcept { return from_.get(); }  // replies
    // Closes the pipes, ends the process (killed first when `kill`) and
    // returns its wait status; -1 when the spawner could not say.
    int end(bool kill);

private:
    Spawner* spawner_;
    pid_t pid_;
    Fd to_, from_;
};

class Spawner {
public:
    // Forks the spawner, whose readers run `serve`; refused (a system
    // failure naming `name`) while this process runs more than one thread.
    Spawner(Serve serve, const std::string& name);
    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;
    // The spawner ends with the program's end of its socket, and its
    // readers with it.
    ~Spawner();

    // A new reader process; a system failure naming `name` when none can
    // be started.
    std::unique_ptr<Worker> spawn(const std::string& name);
    // Reaps reader pid (killed first when `kill`): its wait status, or -1.
    int end(pid_t pid, bool kill);

private:
    pid_t pid_ = -1;
    Fd sock_;
};

}  // namespace track::isolate
