// Benchmark inputs written on the spot (grid files, science files, answer
// files) and the bare number-splitting pass that the grid reader is
// measured against.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qpl/frame/mapframe.h"
#include "track/model/grid.h"
#include "track/map/map_prep.h"

namespace bench {

namespace fs = std::filesystem;

// A grid file: title, counts, longitudes west to east, latitudes north to
// south, then one depth row per latitude (north first), each value with
// the given number of decimals. depth(i, j) takes 0-based column i and
// file row j (0 = the northernmost).
struct GridSpec {
    std::string title;
    int nx = 0, ny = 0;
    double lon_west = 0.0, lat_north = 0.0, step = 0.0;
    int decimals = 0;
    std::function<double(int, int)> depth;
};
void write_grid(const fs::path& path, const GridSpec& g);

// A smooth sea floor for a 3000 x 3000 grid: a coast in the west, shelf,
// slope, deep plain with ripples and a seamount; about 8 bytes a value.
double sea_floor(int i, int j);
inline constexpr int kBigN = 3000;
GridSpec big_grid();

// Depth classes changing from cell to cell (land, then each class in
// turn): every cell opens or closes a shading run in every class.
GridSpec worst_grid();

// 541 x 325 cells of one arc minute: a ragged coast with a shelf, a slope,
// a basin, bays and islands, depths in whole metres.
GridSpec coast_grid();

// A science file of ndive dives (at most 999: three label columns) whose
// positions follow the polyline through waypoints (lon, lat) from start to
// end, with depth-averaged currents and profile lines.
struct Waypoint {
    double lon, lat;
};
void write_mission(const fs::path& path, int ndive, const std::vector<Waypoint>& waypoints);

// The answers of a whole run: file names, range 1..ndive, scale, skip and
// vectors per label; key is the command typed at the window prompt ("" for
// none).
void write_answers(const fs::path& path, const std::string& sci, const std::string& bathy, int ndive,
                   const std::string& key);

// The bare pass: read(2) through a 1 MiB buffer, split at blanks, commas
// and line ends, std::from_chars each token as a float. Returns the sum of
// the values (so nothing is optimised away); count receives their number.
double bare_pass(const fs::path& path, long long& count);

// The command line of the whole-program benchmarks:
//   NAME TRACK-BINARY WORK-FOLDER [ROUNDS]
// with absolute paths; the work folder is created. False (after a usage
// line) when it is short.
struct Setup {
    fs::path binary, work;
    int rounds = 5;
};
bool parse_setup(int argc, char** argv, Setup& s);

// An input in the work folder, written by writer only when it is not there
// yet (inputs are kept for later runs in the same folder).
fs::path make_once(const fs::path& work, const char* name, const std::function<void(const fs::path&)>& writer);

// The inputs the program benchmarks share: the 3000 x 3000 grid with its
// 999-dive mission (big.bathy, big.SCI), the worst-case grid (worst.bathy)
// and the realistic coast grid (coast.bathy).
struct SharedInputs {
    fs::path big_grid, big_mission, worst_grid, coast_grid;
};
SharedInputs make_shared_inputs(const fs::path& work);

// Standard output goes to /dev/null while one of these lives (the readers
// echo titles).
class Quiet {
public:
    Quiet();
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int saved_;
};

// The shading of a whole grid file: the grid read (quietly) into grid, the
// map limits its corner cells give, the frame and orientation map_size
// chooses for them, and the window over all of it.
struct ShadingCase {
    track::MapLimits limits;
    qpl::MapFrame frame;
    track::BathyWindow window;
    char orient = '\0';
};
ShadingCase whole_grid_shading(const fs::path& grid_file, track::BathyGrid& grid);

// Processor time of this process, and a monotonic wall clock, in seconds.
double cpu_seconds();
double wall_seconds();

}  // namespace bench
