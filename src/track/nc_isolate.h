// netCDF files read in a child process: the netCDF and HDF5 libraries can
// crash on damaged files (a fault of theirs that no check of ours can rule
// out), so a child opens the file and reads what is wanted, and the program
// takes the result, the console lines or the refusal back through a pipe.
// A child that dies, or spends its processor time without finishing (a
// library looping on a damaged file), gives one line naming the file.
#pragma once

#include <functional>
#include <string>

#include "track/grid.h"
#include "track/map_prep.h"

namespace track {

// Runs work in a child process with `seconds` of processor time and
// returns the bytes it returns. What the child writes on the console is
// written here when work returns. A miscli::Fatal thrown by work is thrown
// here with its line, any other exception as " Cannot read <name>:
// <what>"; a child that dies or runs out of time throws miscli::Fatal
// " Cannot read <name>: the netCDF library failed on this file (signal N)"
// or "... did not finish reading this file in its time".
std::string run_nc_isolated(const std::string& name, double seconds,
                            const std::function<std::string()>& work);

// In the child: the processor time left becomes `seconds` from now.
void child_budget(double seconds);

// As open_nc_bathy followed by read_nc_block on path, with their console
// lines written only when the block arrives whole.
BathyWindow read_nc_isolated(const std::string& path, const MapLimits& limits, BathyGrid& grid);

}  // namespace track
