// Opening an input file for reading, one way for every reader. Opening a
// named pipe (a FIFO) for reading waits until a program opens it for
// writing, for ever when none does; here a pipe waits a bounded time for
// its writer, and one that gets none is refused with one line. A pipe with
// a writer, and any other file, then reads as usual.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace miscli {

// How long a named pipe waits for a program that writes to it.
inline constexpr std::chrono::milliseconds kPipeWriterWait{5000};

// Opens path for reading (closed on exec) and returns its descriptor, whose
// reads wait for their bytes as usual; -1, errno set, when it cannot be
// opened. A named pipe that no program holds open for writing, or has
// written to, by the end of `wait` throws Error(Failure::unreadable) naming
// path; a writer that has opened the pipe and not written yet is waited for
// by the reads.
int open_input(const std::string& path, std::chrono::milliseconds wait = kPipeWriterWait);

// The same as a stream ("rb"); nullptr, errno set, when it cannot be opened.
std::FILE* open_input_stream(const std::string& path, std::chrono::milliseconds wait = kPipeWriterWait);

}  // namespace miscli
