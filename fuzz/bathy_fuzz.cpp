// Bathymetry grid reader on any bytes: a grid, or one Fatal line.
#include <cmath>
#include <cstdint>

#include "fuzz_input.h"
#include "miscli/error.h"
#include "track/io/text/bathy_reader.h"

// libFuzzer calls this once before the first input, so one redirect covers every run in the
// process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static track::BathyGrid grid;  // the one 3000 x 3000 storage, as in a run
    const fuzz::MemFile f({reinterpret_cast<const char*>(data), size});
    // A failed require aborts instead of throwing, so the catch below swallows only the reader's
    // own refusals, never a broken property.
    try {
        miscli::Notes notes;
        // The last argument is size + 1, so an empty input still passes 1, not 0.
        const std::string title = track::rdxymap(f.get(), "FUZZ.BATHY", grid, notes, size + 1);
        fuzz::require(notes.size() == 1 && notes[0].detail == title, "the title is noted");
        fuzz::require(title.size() == 80, "the title is an 80-character field");
        fuzz::require(grid.nx >= 2 && grid.nx <= track::MXGRID && grid.ny >= 2 && grid.ny <= track::MXGRID,
                      "counts within the storage");
        // Infinity passes the > 0 test, so isfinite is needed too; NaN fails both.
        fuzz::require(grid.dlon > 0.0f && std::isfinite(grid.dlon) && grid.dlat > 0.0f && std::isfinite(grid.dlat),
                      "spacings finite and above 0");
    } catch (const miscli::Error&) {
    }
    return 0;
}
