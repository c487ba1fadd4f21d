// How far a run that writes every dive's files has got, on a terminal:
// one line on standard error, redrawn in place (dives done of the total,
// the rate, the time left) once the work has taken about a second, and at
// the end the files written and the time taken. Nothing at all when
// standard error is not a terminal or the run is quiet.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>

namespace track {

class Progress {
public:
    // shown: whether anything is drawn (a terminal, not quiet).
    Progress(int total, bool shown);

    // Whether standard error is a terminal.
    static bool on_terminal();

    // Done dives now; redraws the line when it is due.
    void update(int done);
    // Runs put (which writes whole lines to standard error) with the line
    // out of its way; from any thread.
    void aside(const std::function<void()>& put);
    // The closing line: files written for done dives, and the time.
    void finish(int done, long files);
    // Takes the line away, for an interrupted run.
    void clear();

private:
    void draw(int done);

    using Clock = std::chrono::steady_clock;
    int total_;
    bool shown_;
    bool drawn_ = false;  // the line is on the terminal
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_draw_{};
    std::mutex mutex_;
};

}  // namespace track
