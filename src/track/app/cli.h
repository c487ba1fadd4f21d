// The command line: `track [options] SCIFILE BATHYFILE` read into the
// dialogue's answers (request.h). Without arguments the dialogue runs.
#pragma once

#include <string>
#include <vector>

#include "track/app/request.h"

namespace track {

struct CommandLine {
    enum class Action { dialogue, run, help, version, usage_error };
    Action action = Action::dialogue;
    Request request;     // Action::run
    std::string text;    // help or version text; the usage error's line
};

// Reads the arguments after the program name. Values are read as the
// dialogue reads its answers (reals may carry an E or a D exponent); a
// value that is not the number asked for, an unknown option, a missing
// name or an output name without a known extension is a usage error.
CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace track
