// The command-line reader, driven by the input: the bytes split at NUL
// into arguments. Any arguments give one of the actions, a usage error a
// single line, and a run only values the program can use.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "track/app/cli.h"
#include "track/app/output_name.h"
#include "track/app/output_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string cur;
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    if (!cur.empty()) args.push_back(cur);
    const track::CommandLine cl = track::parse_command_line(args);
    using A = track::CommandLine::Action;
    switch (cl.action) {
    case A::dialogue:
        fuzz::require(args.empty(), "the dialogue only without arguments");
        break;
    case A::usage_error:
        fuzz::require(!cl.text.empty() && cl.text.find('\n') == std::string::npos, "one line");
        break;
    case A::help:
    case A::version:
        fuzz::require(!cl.text.empty(), "a text");
        break;
    case A::run: {
        const track::Request& r = cl.request;
        // A height of 0 keeps the shape of what the picture shows.
        fuzz::require(r.width_px >= 1 && r.width_px <= 10000 && r.height_px >= 0 && r.height_px <= 10000, "size");
        fuzz::require(r.inches_per_ms > 0.0f && r.inches_per_ms <= 100.0f, "a scale that draws");
        fuzz::require(r.smooth >= 0 && r.smooth <= 10000, "smoothing passes");
        fuzz::require(!r.orient || *r.orient == qpl::Orientation::portrait || *r.orient == qpl::Orientation::landscape, "orientation");
        fuzz::require(r.outputs.size() <= 16, "at most 16 outputs");
        for (const std::string& out : r.outputs) {
            if (out == "-") {
                fuzz::require(track::find_output_format_named(r.stdout_format) != nullptr, "a format for -o -");
                continue;
            }
            fuzz::require(track::known_output(out), "a known format");
            fuzz::require(track::output_pattern_fault(out).empty(), "a name pattern");
            // The name made for any dive still names a known format.
            fuzz::require(track::known_output(track::output_name(out, 42)), "a known format after the dive");
        }
        fuzz::require(!r.year || (*r.year >= 1 && *r.year <= 9999), "a year");
        break;
    }
    }
    return 0;
}
