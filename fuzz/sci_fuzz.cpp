// Science-file reader on any bytes: a table, or one Fatal line.
#include <cstdint>

#include "fuzz_input.h"
#include "miscli/error.h"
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
    return 0;
}
