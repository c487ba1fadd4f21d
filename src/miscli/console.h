// Where the program's lines go, and the one cleaning every printed line
// gets. The dialogue prints each line on standard output, as its operators
// know it. A run from the command line keeps standard output for a file it
// is asked to write there and says everything else on standard error, one
// line each, "track: " first: what failed, what it warns of, and what the
// readers note (the last silenced by --quiet).
#pragma once

#include <string>
#include <string_view>

#include "miscli/error.h"
#include "miscli/note.h"

namespace miscli {

// The line as a terminal may show it: C0 control bytes (a tab aside), DEL
// and the C1 controls (raw, or encoded as UTF-8) become '?', so that a file
// or variable name cannot move the cursor, retitle the window or clear the
// screen. Other bytes pass, so names in any encoding print as they are.
std::string terminal_text(std::string_view line);

// Writes a line made elsewhere (leading blank included), cleaned, and its
// line end to standard output.
void put_line(std::string_view line);

class Console {
public:
    enum class Voice { dialogue, command };

    // The dialogue's console.
    Console() = default;
    // The command line's: notes are not printed when quiet.
    static Console command(bool quiet) { return Console(Voice::command, quiet); }

    Voice voice() const noexcept { return voice_; }

    // A failure's line.
    void failure(const Error& e) const;
    // A failure worded elsewhere (the usage line, an internal error), its
    // leading blank included as the dialogue prints it.
    void failure_line(std::string_view line) const;
    // The readers' and the run's notes, in order.
    void notes(const Notes& notes) const;

private:
    Console(Voice voice, bool quiet) : voice_(voice), quiet_(quiet) {}
    void say(std::string_view line) const;

    Voice voice_ = Voice::dialogue;
    bool quiet_ = false;
};

}  // namespace miscli
