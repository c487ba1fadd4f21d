// Test hook: a hard-copy plot whose lines go to memory instead of a file,
// so tests can read back exactly what the EPS writer wrote.
#pragma once

#include <string>

namespace qpl {

// Like plopen(kHardCopyCode, orient), but into memory and without the "Open" line.
void plopen_capture(char orient);
// Like plclosnow on that plot; returns the whole text written, lines
// ending in '\n'.
std::string plclose_capture();

}  // namespace qpl
