// The console line of each kind of failure, and which kinds a reader of
// many files may pass over.
#include "miscli/error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using miscli::Error;
using miscli::Failure;

// Each row builds one Error and states its whole console line and whether it counts as a fault of
// the file. The texts after the kind have no fixed meaning, since each kind places them in its own
// sentence. For unreadable, "g.nc", a reason and "the grid's rows" give the name, then the fourth
// text in parentheses, then the reason; for system the fourth text is the action that failed, and
// an empty name drops the " for ..." part.
TEST(Error, EachKindHasItsLineAndOnlyFileFaultsMaySkip) {
    const struct {
        Error error;
        // Every line starts with one blank and ends without a line break. Blanks at the end of a
        // name stay, as in "G.DAT  ".
        std::string line;
        // True for unreadable, no_grid, out_of_time and crashed, where another file may still read
        // well. A system failure is false even when it names p1.nc, because running out of open
        // files is not the fault of that file.
        bool file_fault;
    } cases[] = {
        {Error(Failure::sci_label, {}, "3", "4"), " KORVEN finds dive 3 labeled 4", false},
        {Error(Failure::no_file, "m.SCI", {}), " No file m.SCI to read", false},
        {Error(Failure::unreadable, "p1.nc", "NetCDF: HDF error"), " Cannot read p1.nc: NetCDF: HDF error", true},
        {Error(Failure::unreadable, "g.nc", "NetCDF: Index exceeds dimension bound", "the grid's rows"),
         " Cannot read g.nc (the grid's rows): NetCDF: Index exceeds dimension bound", true},
        {Error(Failure::no_grid, "g.nc", "no 2-D variable over longitude and latitude"),
         " No usable grid in g.nc: no 2-D variable over longitude and latitude", true},
        {Error(Failure::input, "GRID.DAT", "end of input while reading the title line"),
         " Input error in GRID.DAT: end of input while reading the title line", false},
        {Error(Failure::input, "", "expected an integer, found \"x\""),
         " Input error: expected an integer, found \"x\"", false},
        {Error(Failure::capacity, "mission", "3000 dives"), " More than 3000 dives in mission", false},
        {Error(Failure::system, "p1.nc", "Too many open files", "start a reader process for"),
         " Cannot start a reader process for p1.nc: Too many open files", false},
        {Error(Failure::system, "", "out of memory", "go on"), " Cannot go on: out of memory", false},
        {Error(Failure::out_of_time, "p1.nc", {}, "the work"),
         " Cannot read p1.nc: the work did not finish reading this file in its time", true},
        {Error(Failure::crashed, "p1.nc", "11", "the work"),
         " Cannot read p1.nc: the work failed on this file (signal 11)", true},
        {Error(Failure::crashed, "p1.nc", {}, "the work"), " Cannot read p1.nc: the work failed on this file", true},
        {Error(Failure::no_science_file, "m.SCI"), " Cannot plot without the science file m.SCI", false},
        {Error(Failure::no_position, "m.SCI"), " No dive of m.SCI has a position to plot", false},
        {Error(Failure::no_mission, "mission"),
         " No Seaglider dive file or IOOS glider profile file to read in mission", false},
        {Error(Failure::range_first_below_one, {}), " First dive must be 1 or more", false},
        {Error(Failure::range_first_after_last, {}, "-4"), " First dive must not come after the last dive -4", false},
        {Error(Failure::range_without_position, "3", "5"), " No position in dives 3 to 5; give another range", false},
        {Error(Failure::dives_without_position, "3", "5"), " No position in dives 3 to 5", false},
        {Error(Failure::dives_refused, {}), " The files of the dives above were not written: nothing to draw", false},
        {Error(Failure::grid_file_unopened, "G.DAT  "), " Could not open XYMAP file G.DAT  ", false},
        {Error(Failure::grid_count_above, "nx", "2001", "2000"), " XYMAP grid nx = 2001 is above the limit of 2000",
         false},
        {Error(Failure::grid_count_below, "ny", "-1", "2"), " XYMAP grid ny = -1 is below the minimum of 2", false},
        {Error(Failure::grid_spacing_not_positive, "latitude", "-0.5", "north to south"),
         " XYMAP grid latitude spacing = -0.5 is not above 0 (latitudes run north to south)", false},
        {Error(Failure::grid_spacing_not_finite, "longitude", "inf"),
         " XYMAP grid longitude spacing = inf is not a finite number", false},
        {Error(Failure::sci_first_line, "m.SCI  "), " Failed to read first line of m.SCI  ", false},
        {Error(Failure::sci_too_many_dives, {}), " Increase MXPR for RD_SCI", false},
        {Error(Failure::sci_header, {}, "7"), " KORVEN read err in RD_SCI header, dive 7", false},
        {Error(Failure::sci_label, {}, "7", "8"), " KORVEN finds dive 7 labeled 8", false},
        {Error(Failure::sci_second_line, {}, "7"), " TALVERO read error RD_SCI. Line 2 of dive 7", false},
        {Error(Failure::sci_profile_line, {}, "7", "2"), " TALVERO read error RD_SCI. Profile line 2 dive 7", false},
        {Error(Failure::sci_cut_short, {}, "6", "9"), " KORVEN finished RD_SCI after dive 6 of 9", false},
        {Error(Failure::no_output_format, "a.xyz", ".EPS .pdf"),
         " No output format for a.xyz: give a name ending in .EPS .pdf", false},
        {Error(Failure::shade_points, {}, "5000"), " Increase MXPQ of SHADE 5000", false},
        {Error(Failure::grey_levels, {}, "40"), " Too many grey levels for DEFGRAY: 40 (at most 32)", false},
        {Error(Failure::workers_unstarted, "8", "Resource temporarily unavailable"),
         " Cannot start 8 threads to draw the pictures at once: Resource temporarily unavailable; give a smaller --jobs",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.line(), c.line);
        // Code that catches the error and knows only what() must get the same text as from line().
        EXPECT_STREQ(c.error.what(), c.line.c_str());
        // A mismatch of two bools would not tell which row failed, so the expected line is added
        // to the message.
        EXPECT_EQ(c.error.file_fault(), c.file_fault) << c.line;
    }
}

// From the command line an input that could not be opened says the
// system's reason after the reader's line; every other line is the same.
TEST(Error, TheCommandLinesLineAddsTheSystemsReasonToAnUnopenedInput) {
    // The rows cover both sides of the rule. The reason follows ": " only when there is one, so
    // no_file without it ends at "to read". The "3" of sci_header is a dive number and unreadable
    // already prints its reason, so neither may gain an ending.
    const struct {
        Error error;
        std::string line;
    } cases[] = {
        {Error(Failure::no_file, "m.SCI", "Permission denied"), " No file m.SCI to read: Permission denied"},
        {Error(Failure::no_file, "m.SCI"), " No file m.SCI to read"},
        {Error(Failure::grid_file_unopened, "G.DAT", "No such file or directory"),
         " Could not open XYMAP file G.DAT: No such file or directory"},
        {Error(Failure::sci_header, {}, "3"), " KORVEN read err in RD_SCI header, dive 3"},
        {Error(Failure::unreadable, "p.nc", "NetCDF: HDF error"), " Cannot read p.nc: NetCDF: HDF error"},
    };
    for (const auto& c : cases) EXPECT_EQ(miscli::command_line(c.error), c.line);
    // The dialogue's line stays as its operators know it.
    EXPECT_EQ(Error(Failure::no_file, "m.SCI", "Permission denied").line(), " No file m.SCI to read");
}

TEST(Error, ANameWithAnyByteIsKeptWhole) {
    // The length 7 counts the NUL; without it the string would end at the NUL and hold just "a".
    const std::string name("a\0b.SCI", 7);
    const Error e(Failure::no_file, name, {});
    // Compared as std::string, so the bytes after the NUL count: 9 before the name, 7 in it and 8
    // after make 24. A comparison of C strings would stop after "a" and pass on a cut name.
    EXPECT_EQ(e.line(), " No file " + name + " to read");
    EXPECT_EQ(e.subject(), name);
}

}  // namespace
