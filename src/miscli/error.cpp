/*
 * Builds the one-line message of a failure while the Error is being made, so whoever catches it
 * reads finished text. The constructor passes the kind and three strings to console_line(), which
 * words the general failures itself and routes the others to run_line() or reader_line(), the
 * latter handing the targets kinds on to targets_line(). What the strings mean depends on the
 * kind: reason may be a cause, a line number, a dive or a limit, so a throw site and its case here
 * must agree. The wordings start with one blank, which the dialogue prints and the command line
 * strips.
 */
#include "miscli/error.h"

#include <utility>

namespace miscli {

// The line is made from the members because the parameters have been moved from by then. Members
// are initialised in the order the class declares them, so line_ has to stay declared after the
// other four.
Error::Error(Failure failure, std::string subject, std::string reason, std::string context)
    : failure_(failure), subject_(std::move(subject)), reason_(std::move(reason)), context_(std::move(context)),
      line_(console_line(failure_, subject_, reason_, context_)) {}

namespace {

// Where in a targets file: its name, and its line where there is one.
std::string targets_place(const std::string& file, const std::string& line) {
    return " Targets file " + file + (line.empty() ? "" : ", line " + line) + ": ";
}

// Here reason carries the line number as text, not a cause, and context the key, name or field
// count the wording quotes.
std::string targets_line(Failure failure, const std::string& subject, const std::string& reason,
                         const std::string& context) {
    const std::string at = targets_place(subject, reason);
    switch (failure) {
    case Failure::targets_unknown_format:
        return at + "not a Seaglider targets file, a Slocum waypoint list (goto_l*.ma) or a CSV with the "
                    "header name,lat,lon,radius_m[,goto]";
    case Failure::targets_empty:
        return at + "no target";
    case Failure::targets_bad_value:
        return at + "the value of " + context + " is not a number in its range";
    case Failure::targets_missing_key:
        return at + "no " + context + "=";
    case Failure::targets_unknown_goto:
        return at + "goto names \"" + context + "\", which no target of the file is";
    case Failure::targets_duplicate_name:
        return at + "a second target named \"" + context + "\"";
    case Failure::targets_bad_name:
        return at + "a target's name must be printable text without commas or quotes";
    case Failure::targets_bad_line:
        return at + "neither a target nor a comment";
    case Failure::targets_unclosed:
        return at + "the waypoint list starting here has no <end:waypoints>";
    case Failure::targets_field_count:
        return at + "not the " + context + " fields of the header";
    case Failure::targets_radius_beyond_earth:
        return at + "the value of " + context + " is larger than the Earth's radius, 6371000 m";
    // Unlike the other cases this one is about an option, so it leaves out the place: reason is
    // the name asked for and subject the file searched.
    case Failure::targets_unknown_start:
        return " --target: no target named \"" + reason + "\" in " + subject;
    // console_line() sends no kind that ends here; one added to its list without a wording in
    // these functions would give an empty message.
    default:
        return {};
    }
}

// The lines of the input files' readers, whose wording the operators know.
std::string reader_line(Failure failure, const std::string& subject, const std::string& reason,
                        const std::string& context) {
    switch (failure) {
    case Failure::grid_file_unopened:
        return " Could not open XYMAP file " + subject;
    case Failure::grid_count_above:
        // The subject is the quantity counted, reason its value and context the limit: "N", "900"
        // and "500" give " XYMAP grid N = 900 is above the limit of 500".
        return " XYMAP grid " + subject + " = " + reason + " is above the limit of " + context;
    case Failure::grid_count_below:
        return " XYMAP grid " + subject + " = " + reason + " is below the minimum of " + context;
    case Failure::grid_spacing_not_positive:
        // The subject appears twice, the second time with an "s" added, so it must be a singular
        // noun; context is the span it runs over.
        return " XYMAP grid " + subject + " spacing = " + reason + " is not above 0 (" + subject + "s run " +
               context + ")";
    case Failure::grid_spacing_not_finite:
        return " XYMAP grid " + subject + " spacing = " + reason + " is not a finite number";
    case Failure::sci_first_line:
        return " Failed to read first line of " + subject;
    case Failure::sci_too_many_dives:
        return " Increase MXPR for RD_SCI";
    case Failure::sci_header:
        return " KORVEN read err in RD_SCI header, dive " + reason;
    case Failure::sci_label:
        return " KORVEN finds dive " + reason + " labeled " + context;
    case Failure::sci_second_line:
        return " TALVERO read error RD_SCI. Line 2 of dive " + reason;
    case Failure::sci_profile_line:
        // The order turns round here: context is the profile line and reason the dive, as reason
        // is in the other dive messages.
        return " TALVERO read error RD_SCI. Profile line " + context + " dive " + reason;
    case Failure::sci_cut_short:
        return " KORVEN finished RD_SCI after dive " + reason + " of " + context;
    default:
        // Kinds that are not of the grid or science readers go on to the targets wordings.
        return targets_line(failure, subject, reason, context);
    }
}

// The lines of the run: the mission and the range of dives asked for, and
// the plot's own limits.
std::string run_line(Failure failure, const std::string& subject, const std::string& reason) {
    switch (failure) {
    case Failure::no_science_file:
        return " Cannot plot without the science file " + subject;
    case Failure::no_position:
        return " No dive of " + subject + " has a position to plot";
    case Failure::no_mission:
        return " No Seaglider dive file or IOOS glider profile file to read in " + subject;
    case Failure::slocum_science_only:
        return " Only Slocum science files in " + subject +
               ": the positions and currents are in the flight files (sbd, dbd, mbd or their compressed twins)";
    case Failure::range_first_below_one:
        return " First dive must be 1 or more";
    case Failure::range_first_after_last:
        return " First dive must not come after the last dive " + reason;
    case Failure::range_without_position:
        // Subject and reason are the two ends of the range, so "3" and "9" read "in dives 3 to 9".
        return " No position in dives " + subject + " to " + reason + "; give another range";
    case Failure::dives_without_position:
        return " No position in dives " + subject + " to " + reason;
    case Failure::workers_unstarted:
        return " Cannot start " + subject + " threads to draw the pictures at once: " + reason +
               "; give a smaller --jobs";
    case Failure::dives_refused:
        return " The files of the dives above were not written: nothing to draw";
    case Failure::no_output_format:
        return " No output format for " + subject + ": give a name ending in " + reason;
    case Failure::shade_points:
        return " Increase MXPQ of SHADE " + reason;
    case Failure::grey_levels:
        return " Too many grey levels for DEFGRAY: " + reason + " (at most 32)";
    default:
        return {};
    }
}

}  // namespace

// The wordings of these two kinds leave the cause out, so it is added here for the command line,
// while Error::line() stays as it was. With subject "a.sci" and reason "Permission denied" the
// result is " No file a.sci to read: Permission denied"; an empty reason adds nothing.
std::string command_line(const Error& e) {
    const bool unopened = e.failure() == Failure::no_file || e.failure() == Failure::grid_file_unopened;
    return unopened && !e.reason().empty() ? e.line() + ": " + e.reason() : e.line();
}

std::string console_line(Failure failure, const std::string& subject, const std::string& reason,
                         const std::string& context) {
    // Without a default label, a compiler that checks switches over enums can point out a Failure
    // value that has no case.
    switch (failure) {
    case Failure::no_file:
        return " No file " + subject + " to read";
    case Failure::unreadable:
        // The context is an optional detail in brackets before the cause.
        return " Cannot read " + subject + (context.empty() ? "" : " (" + context + ")") + ": " + reason;
    case Failure::no_grid:
        return " No usable grid in " + subject + ": " + reason;
    case Failure::out_of_time:
        return " Cannot read " + subject + ": " + context + " did not finish reading this file in its time";
    case Failure::crashed:
        // The reason is a signal's number or name when there is one; empty, the bracket goes too.
        return " Cannot read " + subject + ": " + context + " failed on this file" +
               (reason.empty() ? "" : " (signal " + reason + ")");
    case Failure::input:
        return " Input error" + (subject.empty() ? std::string() : " in " + subject) + ": " + reason;
    case Failure::capacity:
        return " More than " + reason + " in " + subject;
    case Failure::system:
        // The context is the verb, as in " Cannot write out/a.eps: No space left on device".
        // CommitGroup passes an empty subject when a group is already open, and the blank before
        // the subject then goes with it.
        return " Cannot " + context + (subject.empty() ? "" : " " + subject) + ": " + reason;
    case Failure::slocum_no_sensor_list:
        return " Cannot read " + subject + ": the sensor list is in the cache file " + reason +
               ".cac (or .ccc), which is not in " + context;
    case Failure::grid_file_unopened:
    case Failure::grid_count_above:
    case Failure::grid_count_below:
    case Failure::grid_spacing_not_positive:
    case Failure::grid_spacing_not_finite:
    case Failure::sci_first_line:
    case Failure::sci_too_many_dives:
    case Failure::sci_header:
    case Failure::sci_label:
    case Failure::sci_second_line:
    case Failure::sci_profile_line:
    case Failure::sci_cut_short:
    case Failure::targets_unknown_format:
    case Failure::targets_empty:
    case Failure::targets_bad_value:
    case Failure::targets_missing_key:
    case Failure::targets_unknown_goto:
    case Failure::targets_duplicate_name:
    case Failure::targets_bad_name:
    case Failure::targets_bad_line:
    case Failure::targets_unclosed:
    case Failure::targets_field_count:
    case Failure::targets_radius_beyond_earth:
    case Failure::targets_unknown_start:
        return reader_line(failure, subject, reason, context);
    case Failure::no_science_file:
    case Failure::no_position:
    case Failure::no_mission:
    case Failure::range_first_below_one:
    case Failure::range_first_after_last:
    case Failure::range_without_position:
    case Failure::dives_without_position:
    case Failure::workers_unstarted:
    case Failure::dives_refused:
    case Failure::no_output_format:
    case Failure::shade_points:
    case Failure::grey_levels:
    case Failure::slocum_science_only:
        return run_line(failure, subject, reason);
    }
    // Reached for a value without a case: the reason stands alone, with no leading blank added.
    return reason;
}

}  // namespace miscli
