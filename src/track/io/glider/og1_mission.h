// An OceanGliders OG1 deployment file into dives: one netCDF file whose
// measurements run along the dimension N_MEASUREMENTS, the GPS fixes in
// TIME_GPS, LATITUDE_GPS and LONGITUDE_GPS (fill where the glider is not
// at the surface). Names are matched without regard to case. A dive is
// the rows of one DIVE_NUM where the file numbers its dives, else a run of
// rows under water between two surfacings (a row at the surface holds a
// fix, or has PHASE 3, surfacing, or no PROFILE_NUMBER); it starts at the
// last fix of the surfacing before and ends at the first fix of the one
// after. Its current is the first depth-averaged current pair over its
// rows and the surfacing after it. A *_QC flag of 4 (bad) rules a value
// out; a current flagged so is kept as bad.
#pragma once

#include <cstddef>
#include <vector>

#include "track/io/glider/glider_files.h"
#include "track/io/netcdf/nc_file.h"

namespace track::glider {

// True for an OG1 file: LATITUDE_GPS along a dimension N_MEASUREMENTS.
bool og1_file(const nc::File& f);
// Its number of measurements (rows).
std::size_t og1_rows(const nc::File& f);

struct Og1Dive {
    long long number = 0;  // DIVE_NUM, else 0 (numbered in order when filled in)
    Fix start, end;
    Current current;
};

struct Og1Mission {
    std::vector<Og1Dive> dives;
    bool has_currents = false;  // the file holds a pair of depth-averaged currents
};

// Throws miscli::Error " Cannot read <name>: <reason>" for a file without
// what the dives need.
Og1Mission read_og1(const nc::File& f);

}  // namespace track::glider
