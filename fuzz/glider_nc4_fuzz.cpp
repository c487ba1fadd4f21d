// Glider netCDF readers on netCDF-4 (HDF5) bytes. Not among the default
// targets of tools/fuzz.sh: the HDF5 library itself (not instrumented, not
// ours) frees pointers it never allocated on some damaged files, and this
// target finds such inputs within seconds. Two inputs are kept in
// fuzz/known/: hdf5_free_of_a_foreign_pointer.nc (a normal build reports
// "NetCDF: HDF error", the sanitizer sees the bad free), and
// hdf5_endless_attribute_read.nc, on which the library's open does not come
// back (the netCDF tools' own ncdump -h hangs on it alike). Run the target
// on purpose, with -fork=1 -ignore_crashes=1, to look for faults on our
// side of the call.
#include "glider_table.h"

// HDF5 does not free everything when it gives up on damaged bytes; only
// leaks whose allocation happened inside it are let through.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhdf5\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fuzz::hdf5_bytes(data, size)) return 0;
    fuzz::read_glider(data, size);
    return 0;
}
