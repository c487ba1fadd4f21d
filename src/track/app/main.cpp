// Program entry: the dialogue without arguments, else the command line. A
// fatal condition ends with status 1 after its line: on the console as the
// dialogue prints it, or from the command line on standard error, "track: "
// first; a usage error is one such line and status 2.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "miscli/console.h"
#include "miscli/error.h"
#include "track/app/cli.h"
#include "track/app/driver.h"

int main(int argc, char** argv) {
    // Over a file-size limit a write fails with a message (and no part of
    // a file is left) instead of the program being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    const track::CommandLine cl = track::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    const miscli::Console console = cl.action == track::CommandLine::Action::dialogue
                                        ? miscli::Console()
                                        : miscli::Console::command(cl.request.quiet);
    switch (cl.action) {
    case track::CommandLine::Action::help:
    case track::CommandLine::Action::version:
        std::fputs(cl.text.c_str(), stdout);
        return 0;
    case track::CommandLine::Action::usage_error:
        console.failure_line(cl.text + "; try --help");
        return 2;
    default:
        break;
    }
    try {
        if (cl.action == track::CommandLine::Action::run)
            track::run(cl.request);
        else
            track::run();
    } catch (const miscli::Error& f) {
        console.failure(f);
        return 1;
    } catch (const std::bad_alloc&) {
        console.failure(miscli::Error(miscli::Failure::system, {}, "out of memory", "go on"));
        return 1;
    } catch (const std::exception& e) {
        console.failure_line(std::string(" Internal error: ") + e.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
