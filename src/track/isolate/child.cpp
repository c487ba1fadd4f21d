#include "track/isolate/child.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "miscli/error.h"
#include "track/isolate/spawner.h"

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer that stops a reader (on a fault it finds in a library, as a
// plain build would crash) ends it by a signal, as that crash would: an
// exit status is the mark of a failure of the reader itself.
extern "C" const char* __asan_default_options() { return "abort_on_error=1"; }
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }
#endif

namespace track::isolate {

void Reply::extend(double seconds) {
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(seconds));
}

bool Reply::read(void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const auto left = deadline_ - std::chrono::steady_clock::now();
        if (left <= left.zero()) {
            timed_out_ = true;
            return false;
        }
        pollfd pfd{fd_, POLLIN, 0};
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(ms, 60'000)));
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        const ssize_t r = ready < 0 ? -1 : ::read(fd_, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ended_ = true;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

namespace {

// A request: the work's address, its processor time, then the program's
// working folder (relative names are the program's), the name and the
// request's bytes.
struct Order {
    std::uint64_t job;
    double cpu_seconds;
    std::uint32_t folder_len, name_len, request_len;
};

// A reply: frames that move the deadline (kBudget, the new elapsed time in
// milliseconds as its length), then kind and text length, the text (the
// work's notes, or the error), then for a finished read what the work sends.
enum : std::int32_t { kDone = 0, kRefused = 1, kBudget = 2 };
struct Head {
    std::int32_t kind;
    std::uint32_t text_len;
};
constexpr std::uint32_t kMaxText = 1u << 20;

// In a reader process: where its replies go. Process-wide on purpose: a
// reader process serves one pipe for its whole life.
int reply_fd = -1;

// An error as the reply's text: its kind, then subject, reason and context
// each ended by a NUL; and back.
std::string encode(const miscli::Error& e) {
    std::string s(1, static_cast<char>(e.failure()));
    for (const std::string* part : {&e.subject(), &e.reason(), &e.context()}) {
        s += *part;
        s += '\0';
    }
    return s;
}

[[noreturn]] void runner_failed(const std::string& name, const std::string& reason) {
    throw miscli::Error(miscli::Failure::system, name, reason, "run the reader process for");
}

miscli::Error decode(const std::string& s, const std::string& name) {
    std::string parts[3];
    std::size_t at = 1, k = 0;
    for (; k < 3 && at <= s.size(); ++k) {
        const std::size_t end = s.find('\0', at);
        if (end == std::string::npos) break;
        parts[k] = s.substr(at, end - at);
        at = end + 1;
    }
    const int failure = s.empty() ? -1 : static_cast<unsigned char>(s[0]);
    if (k != 3 || failure > static_cast<int>(miscli::Failure::system))
        return miscli::Error(miscli::Failure::system, name, "its reply was damaged", "run the reader process for");
    return miscli::Error(static_cast<miscli::Failure>(failure), parts[0], parts[1], parts[2]);
}

double cpu_used() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

void set_cpu_limit(double seconds) {
    const rlimit lim{static_cast<rlim_t>(cpu_used() + seconds) + 1, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CPU, &lim);
}

// The reader's working folder follows the program's. The folder it is in
// is the process's own (chdir), so what it last entered is kept per process.
void enter(const std::string& folder, const std::string& name) {
    static std::string current;
    if (folder == current) return;
    if (::chdir(folder.c_str()) != 0) runner_failed(name, std::strerror(errno));
    current = folder;
}

// One request's reply; false when the pipe fails.
bool answer(int out, const Order& o, const std::string (&parts)[3]) {
    using Run = decltype(Job::run);
    const std::string& name = parts[1];
    Head head{kDone, 0};
    std::string text;
    Send send;
    try {
        enter(parts[0], name);
        set_cpu_limit(o.cpu_seconds);
        miscli::Notes notes;
        send = reinterpret_cast<Run>(o.job)(parts[2], notes);
        text = miscli::encode_notes(notes);
    } catch (const miscli::Error& e) {
        head.kind = kRefused;
        text = encode(e);
    } catch (const std::exception& e) {  // no memory for the read's buffers
        head.kind = kRefused;
        text = encode(miscli::Error(miscli::Failure::system, name, e.what(), "find memory to read"));
    } catch (...) {
        head.kind = kRefused;
        text = encode(miscli::Error(miscli::Failure::system, name, "an unknown exception", "read"));
    }
    head.text_len = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), kMaxText));
    bool ok = miscli::write_all(out, &head, sizeof head) == 0 && miscli::write_all(out, text.data(), head.text_len) == 0;
    if (ok && head.kind == kDone && send) ok = send(out);
    return ok;
}

// The reader's loop, until the program closes its end of the requests.
void serve(int in, int out) {
    reply_fd = out;
    for (;;) {
        Order o{};
        std::string parts[3];  // folder, name, request
        if (!miscli::read_all(in, &o, sizeof o)) ::_exit(0);
        parts[0].resize(o.folder_len);
        parts[1].resize(o.name_len);
        parts[2].resize(o.request_len);
        for (std::string& p : parts)
            if (!miscli::read_all(in, p.data(), p.size())) ::_exit(0);
        if (!answer(out, o, parts)) ::_exit(4);
    }
}

// The spawner and the reader waiting for the next request.
class Readers {
public:
    Readers() = default;
    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;
    // A copy of the program made by a fork leaves the program's readers
    // alone when it ends.
    ~Readers() {
        if (::getpid() == owner_) return;
        static_cast<void>(idle_.release());
        static_cast<void>(spawner_.release());
    }
    void start(const std::string& name) {
        if (!spawner_) spawner_ = std::make_unique<Spawner>(serve, name);
    }
    std::unique_ptr<Worker> take(const std::string& name) {
        start(name);
        return idle_ ? std::move(idle_) : spawner_->spawn(name);
    }
    void keep(std::unique_ptr<Worker> w) { idle_ = std::move(w); }

private:
    pid_t owner_ = ::getpid();
    std::unique_ptr<Spawner> spawner_;
    std::unique_ptr<Worker> idle_;  // goes before the spawner it was started by
};

// The program's reader processes: one spawner per process (it must be
// forked while the process has one thread), whoever asks for a reader.
Readers& readers() {
    static Readers r;
    return r;
}

// A write to a reader that may have died since its last reply: its closed
// pipe fails the write with EPIPE instead of a SIGPIPE ending the program.
bool write_to_reader(int fd, const std::string& bytes) {
    sigset_t pipe_signal, old, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    sigpending(&pending);
    const bool ok = miscli::write_all(fd, bytes.data(), bytes.size()) == 0;
    if (!ok && errno == EPIPE && !sigismember(&pending, SIGPIPE)) {
        const timespec now{};
        sigtimedwait(&pipe_signal, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

bool ask(const Worker& w, const std::string& name, Budget budget, Job job, const std::string& request) {
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder)) return false;
    const Order o{reinterpret_cast<std::uint64_t>(job.run), budget.cpu_seconds,
                  static_cast<std::uint32_t>(std::strlen(folder)), static_cast<std::uint32_t>(name.size()),
                  static_cast<std::uint32_t>(request.size())};
    std::string bytes(reinterpret_cast<const char*>(&o), sizeof o);
    bytes += folder;
    bytes += name;
    bytes += request;
    return write_to_reader(w.to(), bytes);
}

// The head of the reply, after any frames that move the deadline.
bool read_head(Reply& r, Head& head) {
    while (r.read(&head, sizeof head)) {
        if (head.kind != kBudget) return head.text_len <= kMaxText && (head.kind == kDone || head.kind == kRefused);
        r.extend(head.text_len * 1e-3);
    }
    return false;
}

// A reply that did not arrive whole: the reader is ended, and the error says
// why, naming what did the work when it stopped on the file. A reader that
// ends by itself with a status of its own failed in our code (its reply),
// not on the file.
[[noreturn]] void failed(Worker& w, const Reply& r, const std::string& name, const Job& job) {
    if (r.timed_out()) {
        w.end(true);
        throw miscli::Error(miscli::Failure::out_of_time, name, {}, job.done_by);
    }
    if (!r.ended()) {
        w.end(true);
        runner_failed(name, "its reply was damaged");
    }
    const int status = w.end(false);
    if (status == -1) runner_failed(name, "its spawner is gone");
    if (WIFEXITED(status)) runner_failed(name, "it ended with status " + std::to_string(WEXITSTATUS(status)));
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        throw miscli::Error(miscli::Failure::out_of_time, name, {}, job.done_by);
    const std::string signal = WIFSIGNALED(status) ? std::to_string(WTERMSIG(status)) : std::string();
    throw miscli::Error(miscli::Failure::crashed, name, signal, job.done_by);
}

}  // namespace

Pipeline::Pipeline(Budget budget, Job job, std::size_t ahead) : budget_(budget), job_(job), ahead_(ahead) {}

Pipeline::~Pipeline() {
    if (worker_ && sent_ == 0) readers().keep(std::move(worker_));
}

void Pipeline::send(std::string name, std::string request) {
    queue_.push_back({std::move(name), std::move(request)});
    fill();
}

void Pipeline::fill() {
    bool replaced = false;
    while (sent_ < std::min(ahead_, queue_.size())) {
        const Pending& p = queue_[sent_];
        if (!worker_) worker_ = readers().take(p.name);
        if (ask(*worker_, p.name, budget_, job_, p.request)) {
            ++sent_;
            continue;
        }
        // The reader is gone. With replies still due, the first of them
        // says why when it is taken, and this request goes to the next
        // reader; one that went while idle is replaced, once.
        if (sent_ > 0) return;
        const int err = errno;
        worker_.reset();
        if (std::exchange(replaced, true)) runner_failed(p.name, std::strerror(err));
    }
}

miscli::Notes Pipeline::receive(const Receive& receive) {
    fill();
    const Pending p = std::move(queue_.front());
    queue_.pop_front();
    // Held here while its reply is read: any exception below ends the
    // reader with it, and the requests after this one go to the next.
    std::unique_ptr<Worker> w = std::move(worker_);
    const std::size_t after = std::exchange(sent_, 0) - 1;
    Reply reply(w->from(), budget_.wall_seconds);
    Head head{};
    std::string text;
    bool ok = read_head(reply, head);
    if (ok) {
        text.resize(head.text_len);
        ok = reply.read(text.data(), text.size());
    }
    std::optional<miscli::Notes> notes;
    if (ok && head.kind == kDone) {
        notes = miscli::decode_notes(text);
        ok = notes && receive(reply);
    }
    if (!ok) failed(*w, reply, p.name, job_);
    worker_ = std::move(w);
    sent_ = after;
    fill();  // the reader goes on while this reply is used
    if (head.kind != kDone) throw decode(text, p.name);
    return std::move(*notes);
}

miscli::Notes call(const std::string& name, Budget budget, Job job, const std::string& request,
                   const Receive& receive) {
    Pipeline one(budget, job, 1);
    one.send(name, request);
    return one.receive(receive);
}

void child_budget(Budget budget) {
    set_cpu_limit(budget.cpu_seconds);
    const double ms = std::clamp(std::ceil(budget.wall_seconds * 1e3), 0.0, 4e9);
    const Head frame{kBudget, static_cast<std::uint32_t>(ms)};
    if (reply_fd >= 0) miscli::write_all(reply_fd, &frame, sizeof frame);
}

bool start_readers() noexcept {
    try {
        readers().start("");
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace track::isolate
