// Notes: each kind's console line, and the bytes that carry notes through
// a pipe, which give back the same notes in their order or none at all.
#include "miscli/note.h"

#include <gtest/gtest.h>

#include <string>

#include "miscli/error.h"

namespace {

using miscli::Note;
using miscli::Notes;

// Each case compares the whole line, so the leading blank, the blanks that pad a title and the
// exact wording all count. Cases that share a kind pin down what its arguments choose: equal first
// and last dives give "dive 50 left out", while 7 and 150 give the range and the dive where
// reading stopped. The count given to dives_absent, not its text, picks "is" or "are", and an
// empty last argument of target_far drops the advice on degrees.
TEST(Note, EachKindHasItsLine) {
    const struct {
        Note note;
        std::string line;
    } cases[] = {
        {Note::grid_title("Test grid" + std::string(71, ' ')), " Test grid" + std::string(71, ' ')},
        {Note::grid_variable("F.nc", "z", {"tid", "mask"}), " Depths from variable z of F.nc (also there: tid, mask)"},
        {Note::map_outside("F.nc", false), " The map lies partly outside the grid of F.nc"},
        {Note::map_outside("F.nc", true), " The map lies wholly outside the grid of F.nc"},
        {Note::skipped(miscli::Error(miscli::Failure::unreadable, "m/p1.nc", "NetCDF: HDF error")),
         " Cannot read m/p1.nc: NetCDF: HDF error; skipped"},
        {Note::skipped(miscli::Error(miscli::Failure::out_of_time, "m/p2.nc", {}, "the work")),
         " Cannot read m/p2.nc: the work did not finish reading this file in its time; skipped"},
        {Note::target_far("r.targets", 4, "SLOPE", 4677, ""),
         " warning: Targets file r.targets, line 4: target SLOPE lies 4677 km from every dive of the mission"},
        {Note::target_far("r.targets", 3, "SLOPE", 4677, "lat"),
         " warning: Targets file r.targets, line 3: target SLOPE lies 4677 km from every dive of the mission; its "
         "lat read as decimal degrees would put it near them, but the file takes degrees and minutes (DDMM.MMM)"},
        {Note::targets_far_more("r.csv", 991, 500),
         " warning: Targets file r.csv: 991 more targets lie over 500 km from every dive of the mission"},
        {Note::option_unused("--jobs"), " warning: --jobs is ignored: only --each-dive draws pictures at once"},
        {Note::year_early(25),
         " warning: --year 25 is before 1900: the times are dated in that year (give it whole, as 2025)"},
        {Note::jobs_by_memory(8, 3, 420, 1300),
         " warning: 3 pictures drawn at once, not 8: each takes about 420 MB and 1300 MB of memory are available "
         "(--jobs)"},
        // The reader's own line, whatever its kind, after the dives left out.
        {Note::dive_left_out(miscli::Error(miscli::Failure::sci_profile_line, {}, "50", "11"), 50, 50),
         " warning: dive 50 left out: TALVERO read error RD_SCI. Profile line 11 dive 50"},
        {Note::dive_left_out(miscli::Error(miscli::Failure::sci_label, {}, "7", "9"), 7, 150),
         " warning: dives 7 to 150 left out, the reading stopped at dive 7: KORVEN finds dive 7 labeled 9"},
        {Note::dive_left_out(miscli::Error(miscli::Failure::input, "S.SCI", "end of input"), 3, 3),
         " warning: dive 3 left out: Input error in S.SCI: end of input"},
        {Note::dives_absent("m", "77", 1), " warning: dive 77 is absent from the folder m"},
        {Note::dives_absent("m", "1-3, 77", 4), " warning: dives 1-3, 77 are absent from the folder m"},
    };
    for (const auto& c : cases) EXPECT_EQ(miscli::note_line(c.note), c.line);
}

// The lines of a run of every dive's files: the time left in seconds,
// minutes or hours as it grows, none while not known; one file, one dive.
TEST(Note, ProgressAndClosingLines) {
    // The arguments are dives done, dives in all, dives per second and seconds left. A negative
    // time means not known and drops the last part, whereas 0.0 is known and prints "0 s left".
    // The smaller unit keeps two digits: 125 s is 2 min 05 s, and 7440 s is 7200 + 240, so 2 h 04
    // min.
    const struct {
        std::string line, want;
    } cases[] = {
        {miscli::progress_line(3, 150, 2.54, -1.0), " 3 of 150 dives, 2.5 dives/s"},
        {miscli::progress_line(37, 150, 12.3, 9.4), " 37 of 150 dives, 12.3 dives/s, 9 s left"},
        {miscli::progress_line(1, 999, 0.5, 125.0), " 1 of 999 dives, 0.5 dives/s, 2 min 05 s left"},
        {miscli::progress_line(1, 999, 0.1, 7440.0), " 1 of 999 dives, 0.1 dives/s, 2 h 04 min left"},
        {miscli::progress_line(150, 150, 30.0, 0.0), " 150 of 150 dives, 30.0 dives/s, 0 s left"},
        {miscli::files_written_line(300, 150, 5.04), " 300 files written for 150 dives in 5.0 s"},
        {miscli::files_written_line(1, 1, 0.26), " 1 file written for 1 dive in 0.3 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.want);
}

TEST(Note, BytesGiveBackTheSameNotesOrNone) {
    // The length has to be given: built from the bare literal, the string would end at the NUL and
    // hold only "a", and the test would no longer cover such bytes.
    const std::string odd("a\0b\n", 4);  // any byte of a name survives
    // The list puts an empty name between two others, an empty list of names and the same kind
    // twice, so the bytes must keep apart what a plain separator would merge. The odd name goes
    // through several kinds because each may carry its texts in different fields.
    const Notes notes = {
        Note::grid_title(odd),
        Note::grid_variable("F.nc", "z", {"tid", "", odd}),
        Note::map_outside("F.nc", true),
        Note::skipped(miscli::Error(miscli::Failure::crashed, odd, "11", "the work")),
        Note::grid_variable("G.nc", "depth", {}),
        Note::target_far(odd, 7, odd, 501, "lat and lon"),
        Note::targets_far_more("t.csv", 3, 500),
        Note::year_early(25),
        Note::jobs_by_memory(8, 3, 420, 1300),
        Note::dive_left_out(miscli::Error(miscli::Failure::sci_header, {}, "2"), 2, 9),
        Note::dives_absent(odd, "4-6", 3),
    };
    // These bytes serve twice: whole for the round trip, then cut at each length from 0 to one
    // short of the end. That includes cuts falling between two notes, so a shortened list must not
    // pass for a complete one.
    const std::string bytes = miscli::encode_notes(notes);
    EXPECT_EQ(miscli::decode_notes(bytes), notes);
    // No notes is a valid message and differs from a refusal. As the cut to length 0 below must be
    // refused, the encoding of an empty list cannot itself be empty.
    EXPECT_EQ(miscli::decode_notes(miscli::encode_notes({})), Notes{});

    // Bytes cut anywhere, or with more after them, are not notes.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(miscli::decode_notes(bytes.substr(0, n)).has_value()) << n;
    EXPECT_FALSE(miscli::decode_notes(bytes + '\0').has_value());
    // Nor is a kind, or a failure, beyond the last there is.
    std::string bad_kind = miscli::encode_notes({Note::grid_title("t")});
    // The offset relies on the encoded layout, with the kind at byte 4 and the failure at byte 8.
    // If the layout changes, both offsets must move with it, or the decoder may refuse the bytes
    // for another reason and the test would still pass.
    bad_kind[4] = 99;
    EXPECT_FALSE(miscli::decode_notes(bad_kind).has_value());
    // A fresh encoding keeps the kind valid, so that the failure is the one thing wrong. The
    // failure is checked even though a grid title was given none.
    std::string bad_failure = miscli::encode_notes({Note::grid_title("t")});
    bad_failure[8] = 99;
    EXPECT_FALSE(miscli::decode_notes(bad_failure).has_value());
}

}  // namespace
