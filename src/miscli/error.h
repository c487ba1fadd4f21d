// The one way a failure leaves the code that meets it: a typed error that
// says what failed, which file and why, passed up to where it is shown.
// Its console line is made in one place (console_line); no code looks at
// that text to decide anything, it asks the kind.
#pragma once

#include <exception>
#include <string>

namespace miscli {

// Each kind says which of an error's fields (subject, reason, context) it
// fills; a number in a field is written as a plain integer.
enum class Failure {
    // The named input file is not there or cannot be opened (reason: the
    // system's, when known).
    no_file,
    // The input file is there but its contents cannot be used: its own
    // fault, and the one failure a folder read skips.
    unreadable,
    // A grid file holds no grid that can be drawn: its own fault too.
    no_grid,
    // The work of a reader process on the file `subject` did not finish in
    // its time; context names what did the work ("the netCDF library"). A
    // fault of the file, as the two kinds below.
    out_of_time,
    // The work of a reader process crashed on the file `subject`: reason is
    // the number of the signal that ended it, if any; context as above.
    crashed,
    // Console or file input that is not what the read asked for.
    input,
    // The input holds more than the program can keep: reason says what
    // ("3000 dives").
    capacity,
    // The science file `subject` could not be read, so nothing can be
    // plotted.
    no_science_file,
    // No dive of the mission `subject` has a position.
    no_position,
    // The folder `subject` holds no glider file that can be read.
    no_mission,
    // A range of dives refused (the dialogue asks again): the first dive
    // below 1; the first after the last dive (reason); no position in
    // dives subject to reason.
    range_first_below_one,
    range_first_after_last,
    range_without_position,
    // No position in dives subject to reason, where one was expected.
    dives_without_position,
    // Dives of a run of every dive's files whose ranges had nothing to
    // draw (each said when met): their files were not written.
    dives_refused,
    // The text grid file `subject` (as given) cannot be opened (reason: the
    // system's, when known).
    grid_file_unopened,
    // A text grid's count `subject` ("nx") is reason, above its limit
    // (context) or below its minimum (context).
    grid_count_above,
    grid_count_below,
    // A text grid's spacing along `subject` ("longitude") is reason: not
    // above 0 when the axis runs as context says ("west to east"), or not
    // a finite number.
    grid_spacing_not_positive,
    grid_spacing_not_finite,
    // The science file's first line does not read; subject is the name as
    // given.
    sci_first_line,
    // The science file counts more dives than the table holds.
    sci_too_many_dives,
    // A science file's dive record that does not read: reason is the dive;
    // its header, its label (context: the label found), its second line,
    // or one of its profile lines (context: the line's number).
    sci_header,
    sci_label,
    sci_second_line,
    sci_profile_line,
    // The science file ends after dive reason of the context it counts.
    sci_cut_short,
    // An output file `subject` whose name says no format: reason lists the
    // endings that do.
    no_output_format,
    // A fill of more points (reason) than the shading keeps.
    shade_points,
    // More grey levels asked (reason) than the plot keeps.
    grey_levels,
    // A targets file `subject` that cannot be used, at the line reason (a
    // number; empty where the fault is the whole file's): no line says
    // which kind of targets file it is; no target in it; a value that does
    // not read or lies out of its range (context: its key, "lat"); a key
    // missing (context: the key); a goto to a name no target has, a name
    // given twice, a name that is not printable text (context: the name);
    // a line that is none of the file's kinds; a waypoint list without its
    // end (reason: the line of its start); a CSV line of the wrong number
    // of fields (context: the count the header asks for); a radius larger
    // than the Earth's (context: its key).
    targets_unknown_format,
    targets_empty,
    targets_bad_value,
    targets_missing_key,
    targets_unknown_goto,
    targets_duplicate_name,
    targets_bad_name,
    targets_bad_line,
    targets_unclosed,
    targets_field_count,
    targets_radius_beyond_earth,
    // --target names (reason) no target of the file `subject`.
    targets_unknown_start,
    // The threads of a run of every dive's files: subject of them (--jobs)
    // could not be started, for reason (the system's).
    workers_unstarted,
    // Slocum segment files `subject` (one file, or a file and a count of
    // others) whose sensor list is factored out into the cache file named
    // by the crc reason, found in none of the folders context lists. A
    // fault of those files: a folder read skips them.
    slocum_no_sensor_list,
    // The folder or file `subject` holds Slocum science files only (tbd,
    // ebd, nbd): the positions and currents are in the flight files.
    slocum_science_only,
    // The system failed us (a process, a pipe, memory, a file we write):
    // never the input's fault, so it always ends the run. Stays the last
    // kind: a kind read back from a reader process is checked against it.
    system,
};

class Error : public std::exception {
public:
    // A failure of `subject` (a file name as the user gave it, or empty)
    // for `reason`. `context` is, for a system failure, what could not be
    // done ("write", "start a reader process for"); for an unreadable file,
    // what was being read in it, if anything.
    Error(Failure failure, std::string subject, std::string reason = {}, std::string context = {});

    Failure failure() const noexcept { return failure_; }
    const std::string& subject() const noexcept { return subject_; }
    const std::string& reason() const noexcept { return reason_; }
    const std::string& context() const noexcept { return context_; }

    // A fault of one input file, as opposed to the system's or the run's:
    // a reader of many files may report it and go on.
    bool file_fault() const noexcept {
        return failure_ == Failure::unreadable || failure_ == Failure::no_grid || failure_ == Failure::out_of_time ||
               failure_ == Failure::crashed || failure_ == Failure::slocum_no_sensor_list;
    }

    // The console line, exactly as it is to be printed (a name may hold
    // any byte, a NUL too).
    const std::string& line() const noexcept { return line_; }
    const char* what() const noexcept override { return line_.c_str(); }

private:
    Failure failure_;
    std::string subject_, reason_, context_;
    std::string line_;
};

// The line a run from the command line prints for a failure: its console
// line, and for an input that could not be opened the system's reason
// (its reason field, "No such file or directory"); the dialogue keeps the
// console line as its operators know it.
std::string command_line(const Error& e);

// The console line of a failure: the only place that words one.
std::string console_line(Failure failure, const std::string& subject, const std::string& reason,
                         const std::string& context);

}  // namespace miscli
