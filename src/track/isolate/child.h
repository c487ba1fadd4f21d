// Work run in a reader process: libraries that can crash or loop for ever
// on a damaged file (a fault of theirs that no check of ours can rule out)
// are called in a separate process, and the program takes the result, the
// notes (miscli/note.h) or the refusal back through a pipe. One reader process
// serves request after request; one that dies, spends its processor time,
// or passes its elapsed time on a request gives one line naming the file
// and is replaced for the next. Knows nothing of what the work reads.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "miscli/fd_io.h"
#include "miscli/note.h"

namespace track::isolate {

// What one request may take: processor time, after which the system stops
// the reader (work that computes for ever), and elapsed time, after which
// the program stops it (work that waits for ever).
struct Budget {
    double cpu_seconds = 0.0;
    double wall_seconds = 0.0;
    // Elapsed time well beyond the processor time, which a machine whose
    // cores are shared stretches.
    static Budget of_cpu(double cpu) { return {cpu, 4.0 * cpu + 10.0}; }
};

// In the reader, after its work: sends the result down the pipe (fd).
using Send = std::function<bool(int fd)>;

// The reply as the program takes it: each read gives up at the deadline.
class Reply {
public:
    Reply(int fd, double seconds) : fd_(fd) { extend(seconds); }
    // All n bytes; false when the reader ended, the deadline passed or
    // the pipe failed.
    bool read(void* data, std::size_t n);
    // The deadline becomes `seconds` from now.
    void extend(double seconds);
    bool timed_out() const noexcept { return timed_out_; }
    bool ended() const noexcept { return ended_; }

private:
    int fd_;
    std::chrono::steady_clock::time_point deadline_;
    bool timed_out_ = false, ended_ = false;
};

// In the program: takes the result from the reply; false when it is not
// all there or not sane.
using Receive = std::function<bool(Reply&)>;

// The work of a request: a plain function (the reader is a copy of this
// program, so the function is at the same address there) given the
// request's bytes and the notes it adds to; it returns what sends its
// result. done_by names what does the work in the failures of a reader
// that stops on it: this room knows nothing of what it is.
struct Job {
    Send (*run)(const std::string& request, miscli::Notes& notes);
    const char* done_by;
};

// Runs job.run(request) in the reader under budget; receive takes its
// result here, and the notes of the work are returned, in order. A
// miscli::Error thrown by the work is thrown here with its line (its notes
// dropped), any other exception as a system failure; a reader that runs out
// of time throws Failure::out_of_time naming name, one that crashes
// Failure::crashed, and a failure of the reader itself (its start, a
// damaged reply, an exit of its own) a Failure::system naming name. An
// exception from receive passes through, the reader killed.
miscli::Notes call(const std::string& name, Budget budget, Job job, const std::string& request,
                   const Receive& receive);

class Worker;

// Requests sent ahead of their replies, so that the reader goes from one
// request to the next without waiting for the program to take each reply
// (on a busy machine that wait is a good part of a small request's time).
// Replies are taken in the order sent, each as call() takes its one; the
// requests that were on their way to a reader that failed go to the next.
// Requests are small (they wait in the pipe).
class Pipeline {
public:
    Pipeline(Budget budget, Job job, std::size_t ahead = 2);
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    // A reader with replies still on their way is ended; an idle one is
    // kept for the next request.
    ~Pipeline();

    void send(std::string name, std::string request);
    // The reply to the oldest request not yet taken, and its notes.
    miscli::Notes receive(const Receive& receive);

private:
    struct Pending {
        std::string name, request;
    };
    void fill();

    Budget budget_;
    Job job_;
    std::size_t ahead_;
    std::deque<Pending> queue_;
    std::size_t sent_ = 0;  // the first sent_ of queue_ are with the reader
    std::unique_ptr<Worker> worker_;
};

// In the reader's work: the budget of this request becomes `budget` from
// now (the program's deadline moves with it).
void child_budget(Budget budget);

// Starts the process that forks the readers, while the program runs one
// thread (before the window kit starts its own): a fork copies only the
// calling thread, and a lock held by another would be held for ever in the
// copy. False when it cannot; the first request then starts it, or names
// the reason. Readers are started this way only.
bool start_readers() noexcept;

}  // namespace track::isolate
