// Glider netCDF readers on any bytes in the classic formats (CDF-1, CDF-2,
// CDF-5): a per-dive table whose entries keep to their ranges, or one
// Fatal line. netCDF-4 bytes go to the glider_nc4 target.
#include "glider_table.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (fuzz::hdf5_bytes(data, size)) return 0;
    fuzz::read_glider(data, size);
    return 0;
}
