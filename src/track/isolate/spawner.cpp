/*
 * Keeps a single-threaded helper process that forks readers on demand, so that the program itself
 * forks only once. The Spawner constructor makes a socket pair and forks the helper, which then
 * answers one order at a time in spawner_main. A spawn order returns the reader's id with the
 * program's ends of two pipes, which a Worker owns; requests and replies then pass through those
 * pipes without the spawner. Ending a Worker sends the id back, and the spawner, as the reader's
 * parent, reaps it and returns its wait status. Each order is answered before the next is read, so
 * the answers need no tags.
 */
#include "track/isolate/spawner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "miscli/error.h"
#include "track/isolate/child.h"

namespace track::isolate {

namespace {

// What the program asks of the spawner, and its answer: a new reader's id
// (with its pipe ends attached), or a reaped reader's wait status; a
// negative id is the errno of a failed start.
enum : std::int32_t { kSpawn = 1, kKill = 2, kWait = 3 };
struct Order {
    std::int32_t op;
    std::int32_t pid;
};

[[noreturn]] void cannot_start(const std::string& name, const std::string& reason) {
    throw miscli::Error(miscli::Failure::system, name, reason, "start a reader process for");
}

// The answer to kSpawn: the id, and the two descriptors when there are.
bool send_reader(int sock, std::int32_t pid, int to, int from) {
    iovec iov{&pid, sizeof pid};
    alignas(cmsghdr) char room[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (pid > 0) {
        msg.msg_control = room;
        msg.msg_controllen = sizeof room;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        // CMSG_LEN counts the header and the two descriptors, while the room above is sized by
        // CMSG_SPACE, which adds the alignment padding.
        c->cmsg_len = CMSG_LEN(2 * sizeof(int));
        const int fds[2] = {to, from};
        std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    }
    return ::sendmsg(sock, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof pid);
}

// In the spawner: a reader on two new pipes; its id, or -errno.
std::int32_t start_reader(int sock, Serve serve) {
    int to[2], from[2];
    if (::pipe2(to, O_CLOEXEC) != 0) return -errno;
    if (::pipe2(from, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(to[0]), ::close(to[1]);
        return -err;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // no reader outlives the spawner
        ::close(sock), ::close(to[1]), ::close(from[0]);
        serve(to[0], from[1]);
        ::_exit(0);
    }
    // Taken before the closes below, which may change errno.
    const int err = errno;
    ::close(to[0]), ::close(from[1]);
    // The message carries duplicates of the descriptors, so the spawner closes its own afterwards.
    // A copy of to[1] left open here would pass to later readers and keep this one from seeing the
    // end of its requests.
    if (!send_reader(sock, pid < 0 ? -err : pid, to[1], from[0]) && pid > 0) ::kill(pid, SIGKILL);
    ::close(to[1]), ::close(from[0]);
    return pid;
}

[[noreturn]] void spawner_main(int sock, Serve serve, pid_t program) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // no spawner outlives the program
    // The program may have ended before prctl took effect, and then no signal would come; a
    // changed parent id shows it.
    if (::getppid() != program) ::_exit(0);
    // The spawner holds none of the program's console: a capture of it
    // ends when the program is done, not when the spawner is.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0) ::_exit(3);
    ::close(null);
    for (Order o{}; miscli::read_all(sock, &o, sizeof o);) {
        if (o.op == kSpawn) {
            start_reader(sock, serve);
            continue;
        }
        // An ended reader keeps its id until the waitpid below, so the signal cannot reach another
        // process that was given the same number.
        if (o.op == kKill) ::kill(o.pid, SIGKILL);
        // Stays -1 when waitpid fails for a reason other than EINTR, the same value the program
        // gets when the spawner is gone.
        int status = -1;
        while (::waitpid(o.pid, &status, 0) < 0 && errno == EINTR) {
        }
        const std::int32_t s = status;
        if (::send(sock, &s, sizeof s, MSG_NOSIGNAL) != sizeof s) break;
    }
    ::_exit(0);
}

}  // namespace

int thread_count() {
    DIR* d = ::opendir("/proc/self/task");
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

pid_t fork_alone(const std::string& name) {
    const int threads = thread_count();
    if (threads != 1)
        cannot_start(name, threads < 0 ? "its threads cannot be counted"
                                       : "the program already runs " + std::to_string(threads) + " threads");
    std::fflush(stdout);  // the child must not write the program's pending output again
    const pid_t pid = ::fork();
    if (pid < 0) cannot_start(name, std::strerror(errno));
    return pid;
}

Worker::~Worker() {
    if (pid_ > 0) end(true);
}

// The pipes close first: with kill false, a reader waiting for a request then sees the end of its
// input and exits, where the spawner's wait would otherwise block. Clearing pid_ makes a second
// call, or the destructor after it, send nothing and return -1.
int Worker::end(bool kill) {
    to_.reset();
    from_.reset();
    const pid_t pid = std::exchange(pid_, -1);
    return pid > 0 ? spawner_->end(pid, kill) : -1;
}

Spawner::Spawner(Serve serve, const std::string& name) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) cannot_start(name, std::strerror(errno));
    Fd mine(sv[0]), theirs(sv[1]);
    const pid_t program = ::getpid();
    pid_ = fork_alone(name);
    if (pid_ == 0) {
        // If the spawner kept the program's end, its own read would not end when the program
        // closes the socket.
        mine.reset();
        spawner_main(theirs.get(), serve, program);
    }
    sock_ = std::move(mine);
}

Spawner::~Spawner() {
    sock_.reset();
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::unique_ptr<Worker> Spawner::spawn(const std::string& name) {
    const Order o{kSpawn, 0};
    if (::send(sock_.get(), &o, sizeof o, MSG_NOSIGNAL) != sizeof o) cannot_start(name, std::strerror(errno));
    std::int32_t pid = 0;
    iovec iov{&pid, sizeof pid};
    alignas(cmsghdr) char room[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = room;
    msg.msg_controllen = sizeof room;
    const ssize_t got = ::recvmsg(sock_.get(), &msg, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    const cmsghdr* c = CMSG_FIRSTHDR(&msg);
    int fds[2] = {-1, -1};
    if (c && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof fds))
        std::memcpy(fds, CMSG_DATA(c), sizeof fds);
    // Owned before the checks, so that a throw below closes whatever descriptors arrived.
    Fd to(fds[0]), from(fds[1]);
    if (got != sizeof pid) cannot_start(name, "the spawner is gone");
    // A negative id carries the errno: -11 gives the text of error 11. An id without both
    // descriptors is reported as EBADF.
    if (pid <= 0 || !to || !from) cannot_start(name, std::strerror(pid < 0 ? -pid : EBADF));
    return std::make_unique<Worker>(*this, pid, std::move(to), std::move(from));
}

int Spawner::end(pid_t pid, bool kill) {
    const Order o{kill ? kKill : kWait, pid};
    std::int32_t status = -1;
    if (::send(sock_.get(), &o, sizeof o, MSG_NOSIGNAL) != sizeof o || !miscli::read_all(sock_.get(), &status, sizeof status))
        return -1;
    return status;
}

}  // namespace track::isolate
