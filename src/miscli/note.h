// What a reader has to say besides its result, as values: a grid's title,
// the variable a grid was drawn from, a map beyond its grid, a file of a
// folder left out. The reader hands them to its caller in the order it
// meets them; the program prints them (note_line words each, the only
// place that does) and a reader process sends them down its pipe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "miscli/error.h"

namespace miscli {

enum class NoteKind : unsigned char {
    // A grid's title, as it is echoed (detail; 80 characters, blank padded).
    grid_title,
    // The variable a grid file's depths are taken from (detail) when others
    // qualify too: subject is the file.
    grid_variable,
    // The map lies partly, or wholly, outside the grid of the file subject.
    map_partly_outside,
    map_wholly_outside,
    // A file of a folder left out for a fault of its own: failure, subject,
    // detail and context are the failure's kind, subject, reason and context.
    file_skipped,
    // An option given on the command line that does nothing in this run
    // (subject: the option): --fit when no output is a picture that can
    // show the map or the page, --annotate when no output is a picture,
    // --extent when no output draws the map, --size when no output is a
    // PNG or WebP picture, --jobs without --each-dive.
    option_unused,
    // --year when the files of the mission subject carry their own times.
    year_unused,
    // --year (subject) before 1900: most likely a year given short ("25").
    year_early,
    // A run of every dive's files draws detail pictures at once, not
    // subject (--jobs, or one per processor), as each takes about context
    // MB and others MB (its one string) are available.
    jobs_by_memory,
    // A segment file subject that ends inside a cycle, at byte context:
    // its detail whole cycles are read.
    cut_short,
    // A segment file subject whose cycle at byte context does not start as
    // a cycle does: its detail cycles before are read.
    damaged_cycle,
    // A mission file subject that holds no depth-averaged currents.
    no_currents,
    // A target (context) of the targets file subject, at its line (detail),
    // lies others[0] km from every dive of the mission; target_decimal:
    // and its values others[1] ("lat", "lon", "lat and lon"), read as
    // decimal degrees, would put it near a dive.
    // targets_far_more: detail more targets of the file lie over others[0]
    // km from every dive.
    target_far,
    target_decimal,
    targets_far_more,
    // A dive of a science file left out for a record that does not read:
    // failure, subject, detail and context are the reader's failure (its
    // kind, subject, reason and context); others the first and the last
    // dive left out (more than one where the reading stopped there).
    dive_left_out,
    // Dive numbers of the folder subject that none of its files holds:
    // detail lists them ("77, 80-82"), context counts them.
    dives_absent,
};

struct Note {
    NoteKind kind = NoteKind::grid_title;
    std::string subject, detail, context;
    std::vector<std::string> others;  // grid_variable: the other variables
    Failure failure = Failure::unreadable;

    static Note grid_title(std::string title) { return {NoteKind::grid_title, {}, std::move(title), {}, {}}; }
    static Note grid_variable(std::string file, std::string variable, std::vector<std::string> others) {
        return {NoteKind::grid_variable, std::move(file), std::move(variable), {}, std::move(others)};
    }
    static Note map_outside(std::string file, bool wholly) {
        return {wholly ? NoteKind::map_wholly_outside : NoteKind::map_partly_outside, std::move(file), {}, {}, {}};
    }
    static Note skipped(const Error& e) {
        return {NoteKind::file_skipped, e.subject(), e.reason(), e.context(), {}, e.failure()};
    }
    static Note option_unused(std::string option) { return {NoteKind::option_unused, std::move(option), {}, {}, {}}; }
    static Note year_unused(std::string mission) { return {NoteKind::year_unused, std::move(mission), {}, {}, {}}; }
    static Note jobs_by_memory(int asked, int drawn, long mb_each, long mb_available) {
        return {NoteKind::jobs_by_memory, std::to_string(asked), std::to_string(drawn), std::to_string(mb_each),
                {std::to_string(mb_available)}};
    }
    static Note year_early(int year) { return {NoteKind::year_early, std::to_string(year), {}, {}, {}}; }
    static Note cut_short(std::string file, long cycles, unsigned long long at) {
        return {NoteKind::cut_short, std::move(file), std::to_string(cycles), std::to_string(at), {}};
    }
    static Note damaged_cycle(std::string file, long cycles, unsigned long long at) {
        return {NoteKind::damaged_cycle, std::move(file), std::to_string(cycles), std::to_string(at), {}};
    }
    static Note no_currents(std::string file) { return {NoteKind::no_currents, std::move(file), {}, {}, {}}; }
    static Note target_far(std::string file, std::size_t line, std::string target, long km,
                           std::string decimal_keys) {
        if (decimal_keys.empty())
            return {NoteKind::target_far, std::move(file), std::to_string(line), std::move(target), {std::to_string(km)}};
        return {NoteKind::target_decimal, std::move(file), std::to_string(line), std::move(target),
                {std::to_string(km), std::move(decimal_keys)}};
    }
    static Note targets_far_more(std::string file, std::size_t count, long km) {
        return {NoteKind::targets_far_more, std::move(file), std::to_string(count), {}, {std::to_string(km)}};
    }
    static Note dive_left_out(const Error& e, int first, int last) {
        return {NoteKind::dive_left_out, e.subject(), e.reason(), e.context(),
                {std::to_string(first), std::to_string(last)}, e.failure()};
    }
    static Note dives_absent(std::string folder, std::string dives, int count) {
        return {NoteKind::dives_absent, std::move(folder), std::move(dives), std::to_string(count), {}};
    }
    bool operator==(const Note&) const = default;
};

using Notes = std::vector<Note>;

// The console line of a note, leading blank included.
std::string note_line(const Note& note);

// The last kind there is (bytes naming a kind beyond it are no note).
inline constexpr NoteKind kLastNoteKind = NoteKind::dives_absent;

// Whether the note only informs (a grid's title, the variable taken), as
// opposed to warning of something the user may not expect.
bool informative(const Note& note);

// The line of a run that writes every dive's files, while it works: done
// dives of total, the rate, the time left (seconds_left < 0: not known yet);
// and at its end: files written for dives, in seconds.
std::string progress_line(int done, int total, double per_second, double seconds_left);
std::string files_written_line(long files, int dives, double seconds);

// Notes as bytes, to cross a pipe, and back: nullopt for bytes that are
// not notes so written.
std::string encode_notes(const Notes& notes);
std::optional<Notes> decode_notes(std::string_view bytes);

}  // namespace miscli
