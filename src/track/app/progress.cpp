#include "track/app/progress.h"

#include <cstdio>
#include <string>

#include <unistd.h>

#include "miscli/note.h"

namespace track {

namespace {

// Before this, the work may end before a line is worth drawing; after
// it, the line is redrawn no more often than every tenth of a second.
constexpr std::chrono::milliseconds kQuiet{1000}, kEvery{100};

void put(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The line as the command line's lines start; "\r" first, the rest of the
// old line erased after.
std::string in_place(const std::string& line) { return "\rtrack:" + line + "\x1b[K"; }

}  // namespace

Progress::Progress(int total, bool shown) : total_(total), shown_(shown) {}

bool Progress::on_terminal() { return ::isatty(STDERR_FILENO) == 1; }

void Progress::update(int done) {
    if (!shown_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto now = Clock::now();
    if (now - start_ < kQuiet || now - last_draw_ < kEvery) return;
    draw(done);
}

void Progress::draw(int done) {
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0.0 ? done / seconds : 0.0;
    const double left = rate > 0.0 ? (total_ - done) / rate : -1.0;
    put(in_place(miscli::progress_line(done, total_, rate, left)));
    drawn_ = true;
    last_draw_ = now;
}

void Progress::aside(const std::function<void()>& write) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (drawn_) put("\r\x1b[K");
    drawn_ = false;
    write();
}

void Progress::finish(int done, long files) {
    if (!shown_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    if (drawn_) draw(done);  // the count as it ends
    put(in_place(miscli::files_written_line(files, done, seconds)) + "\n");
    drawn_ = false;
}

void Progress::clear() {
    if (!shown_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (drawn_) put("\r\x1b[K");
    drawn_ = false;
}

}  // namespace track
