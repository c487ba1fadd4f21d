// Console lines held back while some work runs: a reader whose lines are
// to appear only once its whole result is there (as a reader process's
// lines do) writes them as always, and they reach the console at release(),
// or never when the work fails.
#pragma once

#include <string>

namespace miscli {

class ConsoleHold {
public:
    // From now on, standard output goes into memory. When it cannot (no
    // descriptors or memory left) the lines go to the console at once.
    ConsoleHold();
    // Standard output back to the console; lines not released are dropped.
    ~ConsoleHold();
    ConsoleHold(const ConsoleHold&) = delete;
    ConsoleHold& operator=(const ConsoleHold&) = delete;

    // Standard output back to the console, and the lines held written there.
    void release();

private:
    std::string end_hold();  // the text held; output restored
    int saved_ = -1, memory_ = -1;
};

}  // namespace miscli
