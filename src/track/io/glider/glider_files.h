// Reads one glider netCDF file: a Seaglider per-dive file (pGGGDDDD.nc) or
// an IOOS glider DAC profile file, each into the few values that one entry
// of the per-dive table needs. Only those variables are read, each number
// decoded by its attributes as every netCDF reader does (nc::cf_decode).
#pragma once

#include <string>
#include <string_view>

#include "track/model/epoch_days.h"
#include "track/io/netcdf/nc_file.h"

namespace track::glider {

enum class Kind { Seaglider, Ngdac, Og1, Other };

// Tells the kinds apart by their variables and attributes: an OG1 file has
// LATITUDE_GPS along N_MEASUREMENTS (any case); a Seaglider dive file has
// log_gps_time (or a dive_number attribute, or a name of the pGGGDDDD.nc
// form); a profile file has the IOOS format_version or time_uv.
// file_name is the file's own name, without its folder.
Kind kind_of(const nc::File& f, std::string_view file_name);

// True for a name of the Seaglider form: p, 7 digits, .nc.
bool seaglider_name(std::string_view file_name);

// A position with its time; each part keeps its missing mark on its own.
// The time is kept twice: as the table's day of the year, and whole.
struct Fix {
    float t = kMissingTime;  // decimal day of the year
    float lon = kMissingLon;
    float lat = kMissingLat;
    double seconds = kMissingSeconds;  // since 1970-01-01 UTC; NaN exactly when t is missing
};

// The depth-averaged current in cm/s (-99.9 when missing) and whether its
// quality control calls it bad (3 or 4).
struct Current {
    float u = kMissingValue;
    float v = kMissingValue;
    bool bad = false;
};

struct SeagliderDive {
    long long number = 0;  // not yet checked against the table
    Fix start, end;        // GPS fixes 1 and 2
    Current current;
};

// Throws miscli::Error " Cannot read <name>: <reason>" for a file without
// what the table needs.
SeagliderDive read_seaglider(const nc::File& f, std::string_view file_name);

struct Profile {
    double order = 0.0;    // seconds of the first valid fix, else time_uv; NaN when neither
    double time_uv = 0.0;  // NaN when missing: the profile is a segment of its own
    bool has_fix = false;
    Fix first, last;  // first and last valid fix (time, latitude and longitude all good)
    Current current;
};

// Throws miscli::Error " Cannot read <name>: <reason>" for a file without
// what the table needs.
Profile read_ngdac(const nc::File& f);

}  // namespace track::glider
