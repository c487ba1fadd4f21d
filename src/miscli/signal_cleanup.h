// What a signal that ends the program must not leave behind: the names of
// files being written (an output's temporary file) and of scratch folders
// are kept where a signal handler can reach them, and every signal whose
// default action ends the program (an interrupt, a termination request, a
// closed pipe, a timer, a user signal, ...) removes them first, then ends
// the program as that signal does. A signal the program's caller ignores
// stays ignored.
#pragma once

#include <string>

namespace miscli {

// Installs the handlers, once for the process, whichever thread comes
// first.
void guard_signals();

// Keeps path to be removed should a signal end the program: a file, or an
// empty folder (removed after the files, so that a folder whose files are
// kept here goes too). Returns its place, -1 when none is free or the name
// is too long (it is then only not removed on a signal).
int remove_on_signal(const std::string& path, bool folder = false);

// Its place is free again: the name was removed or renamed, or is to
// stay. -1 does nothing.
void forget_on_signal(int slot);

}  // namespace miscli
