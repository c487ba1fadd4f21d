// Reads a glider science file (*.SCI: a first line, then one fixed-column
// record per dive) into the per-dive table.
#pragma once

#include "miscli/input_name.h"
#include <cstdio>
#include <optional>
#include <string_view>

#include "miscli/error.h"
#include "miscli/note.h"
#include "track/model/dives.h"

namespace track {

// How the reader meets a dive record that does not read (a damaged line,
// or the file's end inside the record).
enum class DamagedDive {
    // Its failure is thrown: the reading, and the run, stop there.
    stop,
    // The dive is left out (its entry keeps its missing marks) and noted
    // (NoteKind::dive_left_out) with the failure. The reading goes on at
    // the next record where the dive's line counts were read. A file that
    // ends inside the dive is one cut short after the dive before
    // (Failure::sci_cut_short is returned). Where the next record cannot
    // be found (the counts do not read, the stream fails, a label is not
    // the dive's) the reading ends there, and the note leaves out every
    // dive after it too.
    leave_out,
};

// Reads the file name.path; messages show name.shown (input_name.h: the
// dialogue's field, or a whole name from the command line). The table is reset
// first. A file that cannot be opened (Failure::no_file), or that ends where
// a dive header is due (Failure::sci_cut_short), is returned for the caller
// to report; any other failure throws miscli::Error (DamagedDive::stop).
// nullopt when the whole file was read.
std::optional<miscli::Error> rd_sci(const miscli::InputName& name, DiveTable& t);
// The same, damaged dives met as `damaged` says, notes added to notes.
std::optional<miscli::Error> rd_sci(const miscli::InputName& name, DiveTable& t, DamagedDive damaged,
                                    miscli::Notes& notes);

// The same on a stream already open (left open); fname names it in messages.
std::optional<miscli::Error> rd_sci(std::FILE* f, std::string_view fname, DiveTable& t);
std::optional<miscli::Error> rd_sci(std::FILE* f, std::string_view fname, DiveTable& t, DamagedDive damaged,
                                    miscli::Notes& notes);

}  // namespace track
