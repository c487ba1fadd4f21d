// The reader process: requests served by one long-lived process, the
// notes (typed, in order, nothing on the console) and refusals taken back,
// and every way a request can go
// wrong (a reader that waits for ever, computes for ever, crashes, ends by
// itself, sends a damaged reply, or a receive that throws) ending in one
// typed error, the reader replaced, and no descriptor or process left over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "miscli/error.h"
#include "miscli/note.h"
#include "open_fds.h"
#include "qpl_support.h"
#include "track/isolate/child.h"
#include "track/isolate/spawner.h"

namespace {

using miscli::Note;
using miscli::Notes;
using track::isolate::Budget;
using track::isolate::Reply;
using track::isolate::Send;

// What the echo work notes of a request: several kinds, a list among them.
Notes said(const std::string& request) {
    return {Note::grid_title(request), Note::grid_variable(request, "z", {"a", "b"}),
            Note::map_outside(request, true)};
}

using testsupport::open_fds;

// Sends back the reader's process id after noting the request.
Send echo(const std::string& request, Notes& notes) {
    for (Note& n : said(request)) notes.push_back(std::move(n));
    return [pid = ::getpid()](int fd) { return miscli::write_all(fd, &pid, sizeof pid) == 0; };
}

// The ways a request goes wrong, each a job of its own.
Send waits(const std::string&, Notes&) {
    for (;;) ::pause();
}
Send computes(const std::string&, Notes&) {
    volatile unsigned long spins = 0;
    for (;;) spins = spins + 1;
}
Send crashes(const std::string&, Notes&) {
    std::raise(SIGSEGV);
    return {};
}
Send exits(const std::string&, Notes&) { ::_exit(7); }
Send refuses(const std::string& request, Notes& notes) {
    notes.push_back(Note::grid_title("not shown"));
    throw miscli::Error(miscli::Failure::unreadable, request, "no variable x");
}
Send throws(const std::string&, Notes&) { throw std::runtime_error("out of luck"); }
// Asks for more elapsed time than the request was given, then uses it.
Send takes_longer(const std::string& request, Notes& notes) {
    track::isolate::child_budget({5.0, 3.0});
    ::usleep(800'000);
    return echo(request, notes);
}
// Asks for more elapsed time than the request was given, then waits for
// ever: stopped when the time it asked for is spent.
constexpr double kAskedSeconds = 1.5;
Send extends_then_waits(const std::string& request, Notes& notes) {
    track::isolate::child_budget({5.0, kAskedSeconds});
    return waits(request, notes);
}

// What the request names: a crash, a wait for ever, or an echo.
Send by_request(const std::string& request, Notes& notes) {
    if (request == "crash") return crashes(request, notes);
    if (request == "wait") return waits(request, notes);
    return echo(request, notes);
}

// A job as the reader's callers give it, with the name of what does it.
track::isolate::Job job_of(Send (*run)(const std::string&, Notes&)) { return {run, "the work"}; }

struct Result {
    Notes notes;
    pid_t reader = -1;
};

// A request whose reply is the reader's id; nothing reaches this
// program's console on the way, whatever the request's end.
Result ask(Send (*run)(const std::string&, Notes&), Budget budget, const std::string& request = "f.nc") {
    Result r;
    qpltest::StdoutCapture cap;
    try {
        r.notes = track::isolate::call(request, budget, job_of(run), request,
                                       [&](Reply& reply) { return reply.read(&r.reader, sizeof r.reader); });
    } catch (...) {
        EXPECT_EQ(cap.text(), "");
        throw;
    }
    EXPECT_EQ(cap.text(), "");
    return r;
}

TEST(Reader, ServesRequestAfterRequestInOneProcess) {
    const Result a = ask(echo, Budget::of_cpu(5.0), "first");
    const Result b = ask(echo, Budget::of_cpu(5.0), "second");
    EXPECT_EQ(a.notes, said("first"));
    EXPECT_EQ(b.notes, said("second"));
    EXPECT_NE(a.reader, ::getpid());
    EXPECT_EQ(a.reader, b.reader);

    // A refusal is the work's own error, its notes left unsaid; the
    // reader goes on serving.
    try {
        ask(refuses, Budget::of_cpu(5.0), "bad.nc");
        ADD_FAILURE() << "no refusal";
    } catch (const miscli::Error& e) {
        EXPECT_EQ(e.failure(), miscli::Failure::unreadable);
        EXPECT_EQ(e.line(), " Cannot read bad.nc: no variable x");
    }
    EXPECT_EQ(ask(echo, Budget::of_cpu(5.0)).reader, a.reader);

    // A deadline moved by the work itself.
    EXPECT_EQ(ask(takes_longer, {5.0, 0.3}, "slow").notes, said("slow"));
}

// Ends this test program, failed, when a request is not over in its
// time: a reader whose deadline never comes would hang the run instead.
class Watchdog {
public:
    explicit Watchdog(double seconds) {
        std::signal(SIGALRM, on_alarm);
        ::alarm(static_cast<unsigned>(std::ceil(seconds)));
    }
    ~Watchdog() { ::alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static void on_alarm(int) {
        static constexpr char kSaid[] = "FAIL: a request went on long after its time; its reader was never stopped\n";
        static_cast<void>(::write(STDERR_FILENO, kSaid, sizeof kSaid - 1));
        ::_exit(1);
    }
};

// Each failure: one typed error, in time, and a new reader for the next
// request; the descriptors are those of before.
TEST(Reader, EveryFailureIsOneTypedErrorAndTheReaderIsReplaced) {
    const struct {
        const char* what;
        Send (*job)(const std::string&, Notes&);
        Budget budget;
        miscli::Failure failure;
        const char* line;  // its start: a stop names what does the work
        double within;     // seconds
        double after = 0;  // seconds: not stopped before
    } cases[] = {
        {"waits for ever", waits, {5.0, 0.5}, miscli::Failure::out_of_time,
         " Cannot read f.nc: the work did not finish reading this file in its time", 3.0},
        {"asks for more time, then waits for ever", extends_then_waits, {5.0, 0.3}, miscli::Failure::out_of_time,
         " Cannot read f.nc: the work did not finish reading this file in its time", kAskedSeconds + 2.5,
         kAskedSeconds},
        {"computes for ever", computes, {0.5, 60.0}, miscli::Failure::out_of_time,
         " Cannot read f.nc: the work did not finish reading this file in its time", 30.0},
        {"crashes", crashes, Budget::of_cpu(5.0), miscli::Failure::crashed,
         " Cannot read f.nc: the work failed on this file (signal", 10.0},
        {"ends with a status of its own", exits, Budget::of_cpu(5.0), miscli::Failure::system,
         " Cannot run the reader process for f.nc: it ended with status 7", 10.0},
        {"throws what is no typed error", throws, Budget::of_cpu(5.0), miscli::Failure::system,
         " Cannot find memory to read f.nc: out of luck", 10.0},
    };
    const pid_t first = ask(echo, Budget::of_cpu(5.0)).reader;
    const int fds = open_fds();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t0 = std::chrono::steady_clock::now();
        try {
            const Watchdog bound(c.within + 10.0);
            ask(c.job, c.budget);
            ADD_FAILURE() << "no error";
        } catch (const miscli::Error& e) {
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
            EXPECT_LT(took.count(), c.within);
            EXPECT_GE(took.count(), c.after);
            EXPECT_EQ(e.failure(), c.failure);
            EXPECT_EQ(e.line().rfind(c.line, 0), 0u) << e.line();
            EXPECT_EQ(e.subject(), "f.nc");
            EXPECT_EQ(e.line().find('\n'), std::string::npos);
        }
        const Result next = ask(echo, Budget::of_cpu(5.0));
        EXPECT_EQ(next.notes, said("f.nc"));
        EXPECT_EQ(open_fds(), fds);
    }
    EXPECT_NE(ask(echo, Budget::of_cpu(5.0)).reader, first);
}

TEST(Reader, DamagedReplyIsTheRunnersOwnFailure) {
    ask(echo, Budget::of_cpu(5.0));
    const int fds = open_fds();
    try {
        track::isolate::call("f.nc", Budget::of_cpu(5.0), job_of(echo), "f.nc", [](Reply&) { return false; });
        ADD_FAILURE() << "no error";
    } catch (const miscli::Error& e) {
        EXPECT_EQ(e.failure(), miscli::Failure::system);
        EXPECT_EQ(e.reason(), "its reply was damaged");
    }
    ask(echo, Budget::of_cpu(5.0));
    EXPECT_EQ(open_fds(), fds);
}

// An exception from receive leaves the reply half read: the reader is
// killed and reaped, its pipes closed.
TEST(Reader, ReceiveThatThrowsEndsTheReader) {
    const pid_t before = ask(echo, Budget::of_cpu(5.0)).reader;
    const int fds = open_fds();
    EXPECT_THROW(track::isolate::call("f.nc", Budget::of_cpu(5.0), job_of(echo), "f.nc",
                                      [](Reply&) -> bool { throw std::bad_alloc(); }),
                 std::bad_alloc);
    EXPECT_EQ(::kill(before, 0), -1);
    EXPECT_EQ(errno, ESRCH);  // gone and reaped, not a zombie
    EXPECT_EQ(open_fds(), fds - 2);
    EXPECT_NE(ask(echo, Budget::of_cpu(5.0)).reader, before);
    EXPECT_EQ(open_fds(), fds);
}

// Requests sent ahead: the ones on their way to a reader that fails are
// answered by the next, in order, each failure one error of its own.
TEST(Reader, RequestsSentAheadOutliveTheReaderThatFails) {
    ask(echo, Budget::of_cpu(5.0));
    const int fds = open_fds();
    {
        track::isolate::Pipeline p({5.0, 1.0}, job_of(by_request), 2);
        const std::string requests[] = {"a", "crash", "b", "wait", "c", "d"};
        for (const auto& r : requests) p.send(r, r);
        // The reader answers "a" and dies on "crash" before "b" is sent
        // after it: the send finds it gone.
        ::usleep(300'000);
        for (const auto& r : requests) {
            SCOPED_TRACE(r);
            qpltest::StdoutCapture cap;
            pid_t reader = -1;
            try {
                const Notes notes = p.receive([&](Reply& reply) { return reply.read(&reader, sizeof reader); });
                EXPECT_TRUE(r.size() == 1) << "no error";
                EXPECT_EQ(notes, said(r));
            } catch (const miscli::Error& e) {
                EXPECT_TRUE(r.size() > 1) << e.line();
                EXPECT_TRUE(e.file_fault()) << e.line();
                EXPECT_EQ(e.subject(), r);
            }
            EXPECT_EQ(cap.text(), "");
        }
    }
    EXPECT_EQ(open_fds(), fds);
}

// A fork copies one thread; while another runs, none is made.
TEST(Reader, NoForkWhileAnotherThreadRuns) {
    EXPECT_EQ(track::isolate::thread_count(), 1);
    std::promise<void> release;
    std::thread other([done = release.get_future()]() mutable { done.wait(); });
    try {
        track::isolate::fork_alone("f.nc");
        ADD_FAILURE() << "forked";
    } catch (const miscli::Error& e) {
        EXPECT_EQ(e.failure(), miscli::Failure::system);
        EXPECT_EQ(e.line(), " Cannot start a reader process for f.nc: the program already runs 2 threads");
    }
    release.set_value();
    other.join();
}

}  // namespace
