// The one way a failure leaves the code that meets it: a typed error that
// says what failed, which file and why, passed up to where it is shown.
// Its console line is made in one place (console_line); no code looks at
// that text to decide anything, it asks the kind.
#pragma once

#include <exception>
#include <string>

namespace miscli {

enum class Failure {
    // A line that is the reader's or the library's own (the science file's
    // and the text grid's messages, the dialogue's refusals): reason holds it
    // whole, leading blank included.
    message,
    // The named input file is not there or cannot be opened.
    no_file,
    // The input file is there but its contents cannot be used: its own
    // fault, and the one failure a folder read skips.
    unreadable,
    // A grid file holds no grid that can be drawn: its own fault too.
    no_grid,
    // Console or file input that is not what the read asked for.
    input,
    // The input holds more than the program can keep: reason says what
    // ("3000 dives").
    capacity,
    // The system failed us (a process, a pipe, memory, a file we write):
    // never the input's fault, so it always ends the run.
    system,
};

class Error : public std::exception {
public:
    // A failure of `subject` (a file name as the user gave it, or empty)
    // for `reason`. `context` is, for a system failure, what could not be
    // done ("write", "start a reader process for"); for an unreadable file,
    // what was being read in it, if anything.
    Error(Failure failure, std::string subject, std::string reason, std::string context = {});
    // A line of the reader's or the library's own, exactly as printed.
    explicit Error(std::string line) : Error(Failure::message, {}, std::move(line)) {}

    Failure failure() const noexcept { return failure_; }
    const std::string& subject() const noexcept { return subject_; }
    const std::string& reason() const noexcept { return reason_; }
    const std::string& context() const noexcept { return context_; }

    // A fault of one input file, as opposed to the system's or the run's:
    // a reader of many files may report it and go on.
    bool file_fault() const noexcept { return failure_ == Failure::unreadable || failure_ == Failure::no_grid; }

    // The console line, exactly as it is to be printed (a name may hold
    // any byte, a NUL too).
    const std::string& line() const noexcept { return line_; }
    const char* what() const noexcept override { return line_.c_str(); }

private:
    Failure failure_;
    std::string subject_, reason_, context_;
    std::string line_;
};

// The console line of a failure: the only place that words one.
std::string console_line(Failure failure, const std::string& subject, const std::string& reason,
                         const std::string& context);

}  // namespace miscli
