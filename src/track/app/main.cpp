// Program entry: the dialogue without arguments, else the command line. A
// fatal condition prints its console line and ends with status 1; a usage
// error one line on standard error and status 2.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "miscli/conout.h"
#include "miscli/error.h"
#include "track/app/cli.h"
#include "track/app/driver.h"

int main(int argc, char** argv) {
    // Over a file-size limit a write fails with a message (and no part of
    // a file is left) instead of the program being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    const track::CommandLine cl = track::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (cl.action) {
    case track::CommandLine::Action::help:
    case track::CommandLine::Action::version:
        std::fputs(cl.text.c_str(), stdout);
        return 0;
    case track::CommandLine::Action::usage_error:
        std::fprintf(stderr, "track: %s; try --help\n", cl.text.c_str());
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
        miscli::put_line(f.line());
        return 1;
    } catch (const std::bad_alloc&) {
        miscli::put_line(miscli::Error(miscli::Failure::system, {}, "out of memory", "go on").line());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::printf(" Internal error: %s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
