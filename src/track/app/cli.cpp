/*
 * Turns the argument list into a CommandLine: the help text, the version, one line of usage error,
 * or a run with its filled Request. parse_command_line declares the options, looks for a mistyped
 * option name in the raw arguments, and then lets CLI11 store the values as plain text in
 * OptionTexts. request_of checks those texts and writes the answers into the Request. The checks
 * depend on their order: the dives are taken before the outputs, and the outputs before the
 * refresh time and the archive options, which read them. A failed check throws Usage, which
 * parse_command_line turns into the result.
 */
#include "track/app/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "miscli/console.h"
#include "miscli/freeform.h"
#include "miscli/number_text.h"
#include "qpl/devices/device.h"
#include "track/app/output_name.h"
#include "track/app/output_formats.h"
#include "track/model/dives.h"

#ifndef TRACK_VERSION
// The build may define TRACK_VERSION; without it --version prints "track unknown".
#define TRACK_VERSION "unknown"
#endif

namespace track {

namespace {

constexpr int kMaxSmooth = 10000;
// The limit is shared with the picture devices, so a size accepted here is within what they state
// as their largest side.
constexpr int kMaxPixels = qpl::kLargestPictureSide;
constexpr std::size_t kMaxOutputs = 16;
constexpr int kMinYear = 1, kMaxYear = 9999;
constexpr int kMaxJobs = 256;
constexpr int kMaxRefreshMinutes = 1440;  // a day
// Inches per m/s: above this the arrows of ordinary currents take the
// whole page, and the map that makes room for them shrinks to nothing.
constexpr float kMaxScale = 100.0f;

// Thrown by the checks with the whole line to show. It does not derive from std::exception, and
// only the try around request_of in parse_command_line catches it, so a check called from
// elsewhere needs its own handler.
struct Usage {
    std::string line;
};

// For options whose value must lie in a set range: a number too large for int is refused here,
// where count_of would take it as the end of the range. The option's name is passed in only for
// the message.
int int_of(const std::string& option, const std::string& text) {
    int v = 0;
    if (!miscli::parse_int(text, v)) throw Usage{option + ": \"" + text + "\" is not an integer"};
    return v;
}

// An integer of any size, beyond the range of int taken as its end: a dive
// number, a count of arrows, whose meaning does not change past the file's
// dives ("1,99999999999" is every dive from the first).
int count_of(const std::string& option, const std::string& text) {
    int v = 0;
    // Past this point the text is either no integer at all or one too large for int; the digits
    // decide which.
    if (miscli::parse_int(text, v)) return v;
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    // One sign at most is taken off, so "+-5" and a lone "-" both fail the digit test below.
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        throw Usage{option + ": \"" + text + "\" is not an integer"};
    // "99999999999" gives the largest int and "-99999999999" the smallest.
    return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

// Works on a copy, so callers can still quote the text as the user typed it. The characters go
// through unsigned char because tolower is undefined for negative values other than EOF.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Checks the form only: exactly one comma with an integer on each side. Clearing all_dives matters
// to the later checks, which otherwise ignore first and last and count from dive 1 with no upper
// end of the user's own.
void take_dives(Request& r, const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
        throw Usage{"--dives: \"" + text + "\" is not FIRST,LAST"};
    r.first = count_of("--dives", text.substr(0, comma));
    r.last = count_of("--dives", text.substr(comma + 1));
    r.all_dives = false;
}

// WIDTHxHEIGHT, or WIDTH alone: the height then keeps the shape of what
// the picture shows (height_px 0).
void take_size(Request& r, const std::string& text) {
    // Lowering the text lets "1058X894" pass too. It keeps the length, so the position found also
    // holds in the original text.
    const std::size_t x = lower(text).find('x');
    const auto side = [&](const std::string& t) {
        int v = 0;
        if (!miscli::parse_int(t, v)) throw Usage{"--size: \"" + text + "\" is not WIDTH or WIDTHxHEIGHT"};
        if (v < 1 || v > kMaxPixels)
            throw Usage{"--size: each side must be 1 to " + std::to_string(kMaxPixels) + " pixels"};
        return v;
    };
    r.width_px = side(text.substr(0, x));
    // "800" gives width 800 and height 0, and "1058x894" gives both. "800x0" is refused by side,
    // so a height of 0 can only mean that none was given.
    r.height_px = x == std::string::npos ? 0 : side(text.substr(x + 1));
}

std::string formats() { return output_extensions(", "); }

// The options' texts as given, before they are checked.
struct OptionTexts {
    // The defaults are texts as well, so they pass through the same checks as what the user types.
    // Most fields that start empty are read only when the parser counted their option; an empty
    // targets or target is copied as it is and means the option was not given.
    std::string sci, bathy, dives, scale = "2", skip = "0", per_label = "5", smooth = "0";
    std::string orientation = "auto", size = "1058x894", fit, year, format, targets, target;
    std::vector<std::string> outputs;
    bool help = false, version = false, quiet = false, annotate = false;
    bool each_dive = false;
    std::string extent = "dives", jobs, write_dives, refresh;
    std::string sensor_cache;
};

// The options of a run that writes every dive's files.
void declare_archive_options(CLI::App& app, OptionTexts& o) {
    app.add_flag("--each-dive", o.each_dive,
                 "For every dive D of the range F..L, write the -o files of the range F..D, each named by "
                 "its dive (%d or %0Nd in every FILE): the same files as one run of --dives F,D for each D, "
                 "from one read of the mission and the grid");
    app.add_option("--write-dives", o.write_dives,
                   "With --each-dive: write the files of dives F..L only (within --dives), each the same as in "
                   "the run of every dive; files whose names carry no dive are written once, for the whole range")
        ->type_name("F,L");
    app.add_option("--extent", o.extent,
                   "The map's extent and page: dives (each picture sized for the dives it draws) or mission "
                   "(every picture sized for the whole range of --each-dive, or for every dive of the file "
                   "without it, so that the pictures line up) (default dives)")
        ->type_name("dives|mission");
    app.add_option("--jobs", o.jobs,
                   "Pictures --each-dive draws at once, 1 to " + std::to_string(kMaxJobs) +
                       ", lowered to what the memory available holds (default: the number of processors)")
        ->type_name("N");
}

// --each-dive, --extent and --jobs, checked against the outputs.
void take_archive_options(Request& r, const CLI::App& app, const OptionTexts& o) {
    // Taken before the early return below because --extent also applies to a run without
    // --each-dive.
    const std::string extent = lower(o.extent);
    if (extent != "dives" && extent != "mission")
        throw Usage{"--extent: \"" + o.extent + "\" is not dives or mission"};
    r.mission_extent = extent == "mission";
    // Without the option r.jobs keeps the value Request gives it, and the archive run chooses the
    // number of workers itself.
    if (app.count("--jobs")) {
        r.jobs = int_of("--jobs", o.jobs);
        if (r.jobs < 1 || r.jobs > kMaxJobs) throw Usage{"--jobs: N must be 1 to " + std::to_string(kMaxJobs)};
    }
    r.each_dive = o.each_dive;
    if (app.count("--write-dives")) {
        if (!r.each_dive) throw Usage{"--write-dives: only with --each-dive"};
        const std::size_t comma = o.write_dives.find(',');
        if (comma == std::string::npos || o.write_dives.find(',', comma + 1) != std::string::npos)
            throw Usage{"--write-dives: \"" + o.write_dives + "\" is not FIRST,LAST"};
        r.write_first = count_of("--write-dives", o.write_dives.substr(0, comma));
        r.write_last = count_of("--write-dives", o.write_dives.substr(comma + 1));
        // Needs take_dives to have run. Without --dives the upper end is the largest int, since
        // the number of dives in the file is not known yet.
        const int first = r.all_dives ? 1 : r.first;
        const int last = r.all_dives ? std::numeric_limits<int>::max() : r.last;
        // With --dives 5,20 the range 6,8 passes and 3,8 is refused. The start must be at least 1
        // even for --dives -3,5, because write_each_dive reads a bound of 0 or less as not given.
        if (r.write_first < std::max(first, 1) || r.write_first > r.write_last || r.write_last > last)
            throw Usage{"--write-dives: " + o.write_dives + " is not a range within --dives"};
    }
    if (!r.each_dive) return;
    // One name that carries a dive is enough: the other outputs are written once for the whole
    // range. A run with no -o at all fails here too.
    if (std::none_of(r.outputs.begin(), r.outputs.end(), [](const std::string& out) { return names_dive(out); }))
        throw Usage{"--each-dive: needs -o FILE, named by its dive (%d or %0Nd)"};
    // "-" carries no dive, so the test above lets it through when another output names one; it
    // needs this check of its own.
    for (const std::string& out : r.outputs)
        if (out == "-") throw Usage{"--each-dive: - (standard output) cannot take a file for each dive"};
}

void declare_target_options(CLI::App& app, OptionTexts& o) {
    app.add_option("--targets", o.targets,
                   "The pilot's waypoints: a Seaglider targets file, a Slocum waypoint list (goto_l*.ma) or a CSV "
                   "name,lat,lon,radius_m[,goto]; adds the route, each dive's progress along it and the arrival "
                   "time to the map and the files")
        ->type_name("FILE");
    app.add_option("--target", o.target, "The target the first dive steers for (default: the file's first)")
        ->type_name("NAME");
    app.add_flag("--annotate", o.annotate,
                 "Give a picture (and the window) a title line: the mission, its dives and when the newest dive "
                 "ended (with --targets the next target and the progress); and a ring at the newest position "
                 "(the web page always shows them)");
}

// Binds each option to a field of o by reference. CLI11 writes through those references during the
// parse, so o must outlive it.
void declare_options(CLI::App& app, OptionTexts& o) {
    // Called without a name, this removes CLI11's built-in help flag, which would end the parse
    // with an exception. Help is then an ordinary flag that parse_command_line answers itself.
    app.set_help_flag();
    app.add_flag("-h,--help", o.help, "Print this help and exit");
    app.add_flag("--version", o.version, "Print the version and exit");
    app.add_flag("-q,--quiet", o.quiet,
                 "Print no informative lines (a grid's title, the variable its depths are taken from); "
                 "warnings and errors still go to standard error");
    app.add_option("SCIFILE", o.sci,
                   "The glider's science file (*.SCI), or a folder or file of Slocum segment files (sbd, dbd, mbd "
                   "and their compressed twins), Seaglider or IOOS glider DAC netCDF files, or an OG1 file")
        ->required();
    app.add_option("BATHYFILE", o.bathy, "The bathymetry grid: a text grid file or a netCDF grid")->required();
    app.add_option("--dives", o.dives,
                   "First and last dive to plot; a last dive beyond the file's is its last (default: all dives "
                   "of the file)")
        ->type_name("F,L");
    app.add_option("--scale", o.scale,
                   "Inches per m/s for the current arrows, above 0 and at most " + miscli::trimmed_text(kMaxScale, 0) +
                       " (default 2)")
        ->type_name("INCHES_PER_M_S");
    app.add_option("--skip", o.skip, "Dives skipped between two current arrows (default 0)")->type_name("N");
    app.add_option("--label-every", o.per_label, "Current arrows per dive number; 0 or less: none (default 5)")
        ->type_name("N");
    app.add_option("--smooth", o.smooth,
                   "Smoothing passes over the currents before drawing, 0 to " + std::to_string(kMaxSmooth) +
                       " (default 0)")
        ->type_name("N");
    app.add_option("--orientation", o.orientation,
                   "Page: auto, portrait or landscape (default auto: by the map's shape)")
        ->type_name("auto|portrait|landscape");
    // An option bound to a vector would otherwise go on taking the arguments after it, SCIFILE and
    // BATHYFILE included. With one value for each -o and no extra ones, "-o a.png m.SCI g.txt"
    // leaves the last two as the input files, while TakeAll gathers every repeated -o.
    app.add_option("-o,--output", o.outputs,
                   "Write FILE, in the format its extension names (any case; FORMATS below), and end; "
                   "nothing is asked and no window opens. Repeat it, up to " + std::to_string(kMaxOutputs) +
                       " times, for several files from one read of the mission and the grid: they replace "
                       "their old files together, or none does. %d or %0Nd (N 1 to 9) in FILE stands for "
                       "the last dive drawn, %% for a percent sign. - writes to standard output, in the "
                       "format --format names (default: show the map in the window)")
        ->type_name("FILE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--format", o.format,
                   "The format of -o - (standard output), by the extension's name: " + output_format_names())
        ->type_name("FORMAT");
    app.add_option("--size", o.size,
                   "PNG and WebP picture size in pixels, 1 to " + std::to_string(kMaxPixels) +
                       " each way; a width alone keeps the shape of what the picture shows, within " +
                       std::to_string(kMaxPixels) + " each way (default 1058x894)")
        ->type_name("W|WxH");
    app.add_option("--fit", o.fit,
                   "What a picture shows: map (the drawing with a small margin) or page (the whole page) "
                   "(default: map for PNG, WebP and the web page, page for PDF and SVG; EPS is always the page)")
        ->type_name("page|map");
    app.add_option("--refresh", o.refresh,
                   "A web page (-o FILE.html) reloads itself every MINUTES (1 to " +
                       std::to_string(kMaxRefreshMinutes) +
                       ") while open, keeping its view: the zoom, the centre, the dive shown and the table "
                       "(default: it never reloads)")
        ->type_name("MINUTES");
    app.add_option("--year", o.year,
                   "Year of the first dive of a science file, for the times of the table, KML and GeoJSON "
                   "(default: none; netCDF missions carry their times)")
        ->type_name("YYYY");
    app.add_option("--sensor-cache", o.sensor_cache,
                   "A folder of Slocum sensor list cache files (<crc>.cac, .ccc), looked in before the cache/ "
                   "folder beside the segment files and their own folder")
        ->type_name("DIR");
    declare_archive_options(app, o);
    declare_target_options(app, o);
    app.footer("FORMATS:\n" + output_format_lines());

    // An option given twice: the last one counts, as scripts that add to a
    // base command line expect (-o collects every file).
    for (CLI::Option* opt : app.get_options())
        if (opt->get_expected_min() > 0 && opt->get_name() != "--output")
            opt->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CommandLine help_of(const CLI::App& app) {
    CommandLine cl;
    cl.action = CommandLine::Action::help;
    cl.text = app.help();
    return cl;
}

CommandLine version_text() {
    CommandLine cl;
    cl.action = CommandLine::Action::version;
    cl.text = std::string("track ") + TRACK_VERSION + "\n";
    return cl;
}

CommandLine usage_error(const std::string& line) {
    CommandLine cl;
    cl.action = CommandLine::Action::usage_error;
    // One line, whatever bytes the arguments it quotes hold.
    cl.text = miscli::terminal_text(line);
    return cl;
}

// nullopt leaves the page to be chosen later from the map's shape. The message quotes the text as
// typed, not the lowered copy.
std::optional<qpl::Orientation> orient_of(const std::string& orientation) {
    const std::string o = lower(orientation);
    if (o == "auto") return std::nullopt;
    if (o == "portrait") return qpl::Orientation::portrait;
    if (o == "landscape") return qpl::Orientation::landscape;
    throw Usage{"--orientation: \"" + orientation + "\" is not auto, portrait or landscape"};
}

// Two outputs that would write one file for the dives the run can draw
// (the range of --dives, within the table's capacity): the second would
// overwrite the first, or the first another dive's file.
void refuse_colliding_names(const Request& r) {
    // Dives are numbered from 1, so --dives -3,5 is checked as 1 to 5.
    const int first = r.all_dives ? 1 : std::max(r.first, 1);
    // count_of may have made r.last the largest int; the table's capacity keeps the range to
    // compare short.
    const int last = r.all_dives ? MXPR : std::min(r.last, MXPR);
    const auto c = colliding_names(r.outputs, first, last);
    if (!c) return;
    // Adds the dive only for a name that changes with it. With map%d.png and map7.png the line can
    // read: "map%d.png" for dive 7 and "map7.png" both name map7.png.
    const auto which = [&](std::size_t i, int dive) {
        const std::string& p = r.outputs[i];
        return "\"" + p + "\"" + (names_dive(p) ? " for dive " + std::to_string(dive) : std::string());
    };
    throw Usage{"--output: " + which(c->first_pattern, c->first_dive) + " and " +
                which(c->second_pattern, c->second_dive) + " both name " + c->name};
}

// The files to write: each a name of a known format, or "-" for standard
// output in the format --format names; no file twice.
void take_outputs(Request& r, const CLI::App& app, const OptionTexts& o) {
    const bool to_stdout = std::find(o.outputs.begin(), o.outputs.end(), "-") != o.outputs.end();
    // --format and -o - need each other, and either one alone is refused. A file takes its format
    // from its extension, so a second source for it could contradict the name.
    if (app.count("--format")) {
        if (!to_stdout) throw Usage{"--format: only for -o - (standard output)"};
        const OutputFormat* f = find_output_format_named(o.format);
        if (!f) throw Usage{"--format: \"" + o.format + "\" is not one of " + output_format_names()};
        // Keeps the format table's own spelling of the extension, not the user's. take_refresh
        // looks the format up again from it, so this must be set first.
        r.stdout_format = std::string(f->extension);
    } else if (to_stdout) {
        throw Usage{"--output: - (standard output) needs --format"};
    }
    std::vector<std::filesystem::path> seen;
    for (const std::string& out : o.outputs) {
        // "-" has no extension or dive pattern to check, but it still goes through the test for
        // repeats below, so it can be given only once.
        if (out != "-") {
            if (!known_output(out)) throw Usage{"--output: \"" + out + "\" does not end in one of " + formats()};
            if (const std::string fault = output_pattern_fault(out); !fault.empty())
                throw Usage{"--output: \"" + out + "\": " + fault};
        }
        // The same file twice would be written twice and kept once.
        const std::filesystem::path same = std::filesystem::path(out).lexically_normal();
        // Only the texts are compared, after "." and ".." are resolved in them: "./a.png" and
        // "maps/../a.png" both equal "a.png". The disk is not asked, as the files need not exist
        // yet.
        if (std::find(seen.begin(), seen.end(), same) != seen.end())
            throw Usage{"--output: \"" + out + "\" is named twice"};
        seen.push_back(same);
    }
    // Must come before the collision check, which reads the names from r.
    r.outputs = o.outputs;
    refuse_colliding_names(r);
}

// --refresh: minutes for the web pages among the outputs.
void take_refresh(Request& r, const CLI::App& app, const OptionTexts& o) {
    if (!app.count("--refresh")) return;
    // For "-" the format comes from --format, for a file from its name, so a web page sent to
    // standard output may be given a refresh time as well.
    const auto is_page = [&](const std::string& out) {
        const OutputFormat* f = out == "-" ? find_output_format_named(r.stdout_format) : find_output_format(out);
        return f && f->extension == ".html";
    };
    if (std::none_of(r.outputs.begin(), r.outputs.end(), is_page)) throw Usage{"--refresh: only with -o FILE.html"};
    r.refresh_minutes = int_of("--refresh", o.refresh);
    if (r.refresh_minutes < 1 || r.refresh_minutes > kMaxRefreshMinutes)
        throw Usage{"--refresh: MINUTES must be 1 to " + std::to_string(kMaxRefreshMinutes)};
}

// The answers of checked option texts; throws Usage for the first that
// is not what its option takes.
Request request_of(const CLI::App& app, const OptionTexts& o) {
    // The first fault found is the one reported, so the order of the checks also decides which
    // message a command line with several faults gets.
    Request r;
    r.sci_name = o.sci;
    r.bathy_name = o.bathy;
    // Comes before take_outputs and take_archive_options, which both read the range of dives.
    if (app.count("--dives")) take_dives(r, o.dives);
    if (!miscli::parse_real(o.scale, r.inches_per_ms)) throw Usage{"--scale: \"" + o.scale + "\" is not a number"};
    // Written as a negated "is in range" so that NaN is refused: each comparison with NaN is
    // false, and a test for "too small or too large" would let it pass.
    if (!(r.inches_per_ms > 0.0f && r.inches_per_ms <= kMaxScale))
        throw Usage{"--scale: INCHES_PER_M_S must be above 0 and at most " + miscli::trimmed_text(kMaxScale, 0)};
    // A skip or label count beyond int still has a plain meaning, so count_of takes these two. The
    // smoothing passes have a real upper limit and go through int_of.
    r.skip = count_of("--skip", o.skip);
    r.per_label = count_of("--label-every", o.per_label);
    r.smooth = int_of("--smooth", o.smooth);
    if (r.smooth < 0 || r.smooth > kMaxSmooth) throw Usage{"--smooth: N must be 0 to " + std::to_string(kMaxSmooth)};
    r.orient = orient_of(o.orientation);
    // Tested before take_outputs, which compares the names with one another.
    if (o.outputs.size() > kMaxOutputs)
        throw Usage{"--output: at most " + std::to_string(kMaxOutputs) + " files in one run"};
    take_outputs(r, app, o);
    take_refresh(r, app, o);
    take_size(r, o.size);
    // o.size holds its default even when the user gave none, so only the parser's count can tell
    // the two cases apart.
    r.size_given = app.count("--size") > 0;
    // Without --fit, r.fit is left as Request sets it, so that each format can follow its own
    // default.
    if (app.count("--fit")) {
        const std::string f = lower(o.fit);
        if (f == "page")
            r.fit = Request::Fit::page;
        else if (f == "map")
            r.fit = Request::Fit::map;
        else
            throw Usage{"--fit: \"" + o.fit + "\" is not page or map"};
    }
    if (app.count("--year")) {
        const int y = int_of("--year", o.year);
        if (y < kMinYear || y > kMaxYear)
            throw Usage{"--year: YYYY must be " + std::to_string(kMinYear) + " to " + std::to_string(kMaxYear)};
        r.year = y;
    }
    // One route and one start: a second would silently replace the first.
    for (const char* option : {"--targets", "--target"})
        if (app.count(option) > 1) throw Usage{std::string(option) + ": given more than once"};
    if (app.count("--target") && !app.count("--targets")) throw Usage{"--target: only with --targets"};
    // An empty name given on purpose, say from an unset shell variable, would look just like the
    // option left out, since r.targets is empty in both cases.
    if (app.count("--targets") && o.targets.empty()) throw Usage{"--targets: FILE is empty"};
    if (app.count("--target") && o.target.empty()) throw Usage{"--target: NAME is empty"};
    r.targets = o.targets;
    r.annotate = o.annotate;
    r.target = o.target;
    r.quiet = o.quiet;
    if (app.count("--sensor-cache")) {
        // The overload with an error code makes a failed lookup count as "not a folder". The other
        // one would throw an exception that the handler for Usage does not catch.
        std::error_code ec;
        if (!std::filesystem::is_directory(o.sensor_cache, ec))
            throw Usage{"--sensor-cache: \"" + o.sensor_cache + "\" is not a folder"};
        r.sensor_cache = o.sensor_cache;
    }
    // Comes last because it tests the outputs and the range of dives already stored in r.
    take_archive_options(r, app, o);
    return r;
}

// The edit distance of a and b, a swap of two neighbours counting one
// ("--tragets" is one from "--targets").
std::size_t distance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b. The extra
    // row and column stand for an empty prefix, reached by dropping or adding every character.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of dropping a character of a, adding one of b, or pairing the two,
            // which is free when they are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // The last two characters are the same pair in reverse order: one step is added to the
            // distance before both. For "--tragets" the "ra" against "ar" costs 1 here, where two
            // replacements would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The first argument written as an option that no option of app is, with
// the known option nearest to it when one is close; "" when every one is
// known. Values are stepped over as the parser takes them: the argument
// after an option that takes one ("--dives -3,5"), everything after "--".
std::string unknown_option(const CLI::App& app, const std::vector<std::string>& args) {
    const auto find = [&](const std::string& name) -> const CLI::Option* {
        for (const CLI::Option* opt : app.get_options())
            if (opt->check_name(name)) return opt;
        return nullptr;
    };
    const auto nearest = [&](const std::string& name) {
        std::string line = "unknown option " + name;
        std::string near;
        // A suggestion needs a distance of 2 at most, and the first option declared wins a tie. A
        // short option such as "-x" gets none, since even "--fit" is three characters longer.
        std::size_t best = 3;  // closer than this: a slip of the keys
        for (const CLI::Option* known : app.get_options()) {
            for (const std::string& l : known->get_lnames()) {
                const std::size_t d = distance(name, "--" + l);
                if (d < best) {
                    best = d;
                    near = "--" + l;
                }
            }
        }
        return near.empty() ? line : line + "; did you mean " + near + "?";
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") break;
        // Skips file names and the lone "-", which stands for standard output and is a value, not
        // an option.
        if (a.size() < 2 || a[0] != '-') continue;
        if (a[1] == '-') {
            // "--name=value" carries its value.
            const std::size_t eq = a.find('=');
            // Without "=" eq is npos, and substr then gives the whole argument.
            const CLI::Option* opt = find(a.substr(0, eq));
            if (!opt) return nearest(a.substr(0, eq));
            // Flags expect no value and leave i alone. For "--dives -3,5" the step keeps "-3,5"
            // from being read as an unknown option "-3"; with "--dives=-3,5" the value is already
            // in this argument.
            if (opt->get_expected_min() > 0 && eq == std::string::npos) ++i;
            continue;
        }
        // "-qo FILE", "-oFILE": flags, then at most one option with its value.
        for (std::size_t k = 1; k < a.size(); ++k) {
            const std::string name = std::string("-") + a[k];
            const CLI::Option* opt = find(name);
            if (!opt) return nearest(name);
            if (opt->get_expected_min() > 0) {
                // In "-qo" the o comes last, so its value is the next argument, which is stepped
                // over. In "-oFILE" the rest of the argument is the value, and the break keeps its
                // letters from being looked up as options.
                if (k + 1 == a.size()) ++i;
                break;
            }
        }
    }
    return "";
}

// Matches whole arguments only. A help flag joined to another, as in "-qh", is not found here and
// is answered from texts.help after a successful parse.
bool has(const std::vector<std::string>& args, const char* word) {
    return std::find(args.begin(), args.end(), word) != args.end();
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    // The default CommandLine stands for a run without arguments, in which the program asks its
    // questions at the console.
    if (args.empty()) return {};
    CLI::App app{"Draws the map of a glider mission from its science file (*.SCI) and a bathymetry grid.\n"
                 "Without arguments track asks its questions at the console instead.",
                 "track"};
    // Lives until request_of has read it, because the parser fills it through references.
    OptionTexts texts;
    declare_options(app, texts);
    // The first entry takes the place of the program's name, which the parser skips. The others
    // point into the strings of args, so args must stay unchanged until the parse is over.
    std::vector<const char*> argv{"track"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    // The help and version flags alone make any other fault moot.
    const auto help_or_version = [&]() -> std::optional<CommandLine> {
        // Help goes before version when both are given, in the same order as after the parse.
        if (has(args, "--help") || has(args, "-h")) return help_of(app);
        if (has(args, "--version")) return version_text();
        return std::nullopt;
    };
    // An option mistyped is named before the arguments it leaves without
    // a place (a mistyped option's value is read as one of the files).
    if (const std::string unknown = unknown_option(app, args); !unknown.empty())
        return help_or_version().value_or(usage_error(unknown));
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::Error& e) {
        // "track --help" alone ends up here, since the two required files are missing and the
        // parse fails; the help must win over that error.
        if (auto shown = help_or_version()) return *shown;
        // Arguments were left without a place, as in "-o a.png b.png m.SCI g.txt", where b.png is
        // taken for the science file. The hint tells how files and -o go together.
        if (dynamic_cast<const CLI::ExtrasError*>(&e))
            return usage_error(std::string(e.what()) + " (one SCIFILE, one BATHYFILE, and -o before each output)");
        return usage_error(e.what());
    }
    // Reached when the parse succeeded with a help flag in it, for instance with both files given
    // as well. It comes before request_of so that a bad option value cannot hide the help.
    if (texts.help) return help_of(app);
    if (texts.version) return version_text();
    CommandLine cl;
    try {
        cl.request = request_of(app, texts);
    } catch (const Usage& u) {
        return usage_error(u.line);
    }
    // Set only after every check has passed, so a CommandLine whose action is run holds a complete
    // Request.
    cl.action = CommandLine::Action::run;
    return cl;
}

}  // namespace track
