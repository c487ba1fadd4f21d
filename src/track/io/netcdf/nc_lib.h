// The netCDF library's functions that nc::File calls, taken from the
// library when it is first needed (see miscli/shared_lib.h): a run that
// reads no netCDF file, or only classic files that nc::File reads itself,
// never loads it and the dozens of libraries it brings.
#pragma once

#include <netcdf.h>
#include <netcdf_mem.h>

namespace track::nc {

#define TRACK_NC_FUNCTIONS(X)                                                                                  \
    X(nc_initialize) X(nc_open) X(nc_open_mem) X(nc_close) X(nc_strerror) X(nc_inq_varid) X(nc_inq_nvars)      \
    X(nc_inq_var) X(nc_inq_vardimid) X(nc_inq_dimname) X(nc_inq_vartype) X(nc_inq_type) X(nc_inq_varndims)     \
    X(nc_inq_dimlen) X(nc_inq_att) X(nc_get_att_text) X(nc_get_att_double) X(nc_inq_atttype) X(nc_inq_var_fill) \
    X(nc_get_vara_double) X(nc_get_var_double) X(nc_get_vara_string) X(nc_free_string) X(nc_get_vara_text)     \
    X(nc_inq_var_chunking) X(nc_set_var_chunk_cache)

struct Lib {
#define TRACK_NC_MEMBER(f) decltype(&::f) f = nullptr;
    TRACK_NC_FUNCTIONS(TRACK_NC_MEMBER)
#undef TRACK_NC_MEMBER
    void bind(miscli::SharedLib& so);
};

// The functions, the library loaded at the first call; one that cannot be
// loaded throws miscli::Error (a system failure).
const Lib& lib();

}  // namespace track::nc
