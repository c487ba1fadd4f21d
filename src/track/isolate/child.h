// Work run in a child process: libraries that can crash or loop for ever
// on a damaged file (a fault of theirs that no check of ours can rule out)
// are called in a child, and the program takes the result, the console
// lines or the refusal back through a pipe. A child that dies, or spends
// its processor time without finishing, gives one line naming the file.
// Knows nothing of what the work reads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace track::isolate {

// Writes or reads all n bytes on a descriptor (short transfers and
// interruptions resumed); false when the other end is gone.
bool write_all(int fd, const void* data, std::size_t n);
bool read_all(int fd, void* data, std::size_t n);

// In the child, after its work: sends the result down the pipe (fd).
using Send = std::function<bool(int fd)>;
// In the program: takes that result from the pipe; false when it is not
// all there or not sane.
using Receive = std::function<bool(int fd)>;

// Runs work in a child under a budget of `seconds` of processor time; work
// reads and returns what sends its result, which receive takes here. What
// the child writes on the console is written here when work returns. A
// miscli::Error thrown by work is thrown here with its line, any other
// exception as " Cannot read <name>: <what>"; a child that dies or runs
// out of time throws miscli::Error naming name.
void run_child(const std::string& name, double seconds, const std::function<Send()>& work,
               const Receive& receive);

// The same for work that returns its result as bytes.
std::string run_isolated(const std::string& name, double seconds, const std::function<std::string()>& work);

// In the child: the processor time left becomes `seconds` from now.
void child_budget(double seconds);

}  // namespace track::isolate
