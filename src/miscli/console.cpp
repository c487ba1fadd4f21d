#include "miscli/console.h"

#include <cstdio>

namespace miscli {

namespace {

// The length of the UTF-8 sequence that starts text (1 for a byte that
// starts none), and whether it is a C1 control (U+0080 to U+009F).
struct Sequence {
    std::size_t length;
    bool c1_control;
};

Sequence sequence_at(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    if (lead >= 0xF5 || length > text.size()) return {1, false};
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return {1, false};
    return {length, length == 2 && lead == 0xC2 && byte(1) < 0xA0};
}

std::string command_line(std::string_view line) {
    // The dialogue's lines start with a blank; here "track: " takes its
    // place, and blanks that padded a field to its width go.
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return "track: " + std::string(line);
}

void write_line(std::FILE* stream, std::string_view line) {
    const std::string clean = terminal_text(line);
    std::fwrite(clean.data(), 1, clean.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

std::string terminal_text(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    while (!line.empty()) {
        const auto c = static_cast<unsigned char>(line.front());
        const Sequence s = sequence_at(line);
        const bool control = c < 0x20 ? c != '\t' : c == 0x7F || (c >= 0x80 && c < 0xA0);
        if (control || s.c1_control)
            out += '?';
        else
            out += line.substr(0, s.length);
        line.remove_prefix(s.length);
    }
    return out;
}

void put_line(std::string_view line) {
    std::fflush(stderr);
    write_line(stdout, line);
}

void Console::say(std::string_view line) const {
    if (voice_ == Voice::dialogue) {
        put_line(line);
        return;
    }
    std::fflush(stdout);
    write_line(stderr, command_line(line));
}

void Console::failure(const Error& e) const { say(e.line()); }

void Console::failure_line(std::string_view line) const { say(line); }

void Console::notes(const Notes& notes) const {
    for (const Note& n : notes)
        if (!(quiet_ && informative(n))) say(note_line(n));
}

}  // namespace miscli
