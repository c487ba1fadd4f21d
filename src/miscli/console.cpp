#include "miscli/console.h"

#include <cstdio>

#include "miscli/utf8_text.h"

namespace miscli {

namespace {

// Whether the sequence s (one character, or an ill-formed subpart) is one
// a terminal obeys: a C0 control but the tab, DEL, a C1 control as UTF-8
// (U+0080 to U+009F), or a raw C1 byte.
bool terminal_control(std::string_view s, bool well_formed) {
    const auto lead = static_cast<unsigned char>(s[0]);
    if (s.size() == 1) return (lead < 0x20 && lead != '\t') || lead == 0x7F || (lead >= 0x80 && lead < 0xA0);
    return well_formed && s.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(s[1]) < 0xA0;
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
        const Utf8Sequence s = next_utf8_sequence(line);
        const std::string_view sequence = line.substr(0, s.length);
        if (terminal_control(sequence, s.well_formed))
            out += '?';
        else
            out += sequence;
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

void Console::failure(const Error& e) const { say(voice_ == Voice::command ? command_line(e) : e.line()); }

void Console::failure_line(std::string_view line) const { say(line); }

void Console::notes(const Notes& notes) const {
    for (const Note& n : notes)
        if (!(quiet_ && informative(n))) say(note_line(n));
}

}  // namespace miscli
