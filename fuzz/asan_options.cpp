// Sanitizer defaults for the fuzz targets: a small quarantine keeps
// millions of short runs from paging through a quarter gigabyte of freed
// memory; use-after-free within a run is still caught.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
