// Science-file reader on any bytes: a table, or one Fatal line; where
// damaged dives are left out, a table and notes, each dive left out reset.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "miscli/error.h"
#include "miscli/note.h"
#include "track/io/text/sci_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static track::DiveTable table;
    const fuzz::MemFile f({reinterpret_cast<const char*>(data), size});
    try {
        track::rd_sci(f.get(), "FUZZ.SCI", table);
        fuzz::require(table.ndive <= track::MXPR, "no more dives than the table holds");
    } catch (const miscli::Error&) {
    }
    const fuzz::MemFile again({reinterpret_cast<const char*>(data), size});
    miscli::Notes notes;
    try {
        track::rd_sci(again.get(), "FUZZ.SCI", table, track::DamagedDive::leave_out, notes);
        for (const miscli::Note& n : notes) {
            fuzz::require(n.kind == miscli::NoteKind::dive_left_out, "only dives left out are noted");
            const int dive = std::stoi(n.others.at(0));
            fuzz::require(dive >= 1 && dive <= table.ndive, "a dive left out is one of the file's");
            fuzz::require(!track::lat_present(table.lat1[static_cast<std::size_t>(dive - 1)]),
                          "a dive left out keeps its missing marks");
            fuzz::require(!miscli::note_line(n).empty(), "a dive left out has its line");
        }
    } catch (const miscli::Error&) {
        // The first line, or the table's capacity: nothing to read on from.
    }
    return 0;
}
