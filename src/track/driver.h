// The main driver: the console dialogue, map preparation, drawing passes
// and the command loop.
#pragma once

namespace track {

// Runs the whole program; returns normally on a normal end and throws
// miscli::Fatal on a fatal condition.
void run();

}  // namespace track
