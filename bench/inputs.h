// Benchmark inputs written on the spot (grid files, science files, answer
// files) and the bare number-splitting pass that the grid reader is
// measured against.
#pragma once

#include <optional>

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
// end, with depth-averaged currents and profile lines: dive d has
// base_profiles + d % 30 of them, 40 bytes each (the default 20 gives about
// 1.5 kB a dive; 142 about 6.4 kB, as a deep glider's full profiles).
struct Waypoint {
    double lon, lat;
};
void write_mission(const fs::path& path, int ndive, const std::vector<Waypoint>& waypoints,
                   int base_profiles = 20);

// The coast missions' route over coast_grid(): out along the shelves and
// round the basin.
const std::vector<Waypoint>& coast_route();

// Science files of 100 and 999 dives with full profiles (base_profiles
// 142: 0.64 MB and 6.4 MB) along coast_route(), and the coast grid, in the
// work folder (written once): coast.bathy, full100.SCI, full999.SCI.
struct FullMissions {
    fs::path coast_grid, m100, m999;
};
FullMissions make_full_missions(const fs::path& work);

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

// Standard output goes to /dev/null while one of these lives (a hard copy
// says " Open OUTnn.EPS").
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
    std::optional<qpl::Orientation> orient;
};
ShadingCase whole_grid_shading(const fs::path& grid_file, track::BathyGrid& grid);

// A whole process run to its end: argv[0] is the program's path; it runs
// in dir with standard input from /dev/null, standard output and error
// into log and without DISPLAY (no window can open). Throws when it
// cannot start or ends other than with status 0 (the log's text then in
// the message).
struct ProcessRun {
    double wall = 0.0;    // seconds from start to exit
    double cpu = 0.0;     // user + system seconds, its waited-for children included
    double rss_mb = 0.0;  // largest resident set
};
ProcessRun run_process(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& log);

// The median of the values (0 for none).
double median(std::vector<double> v);

// The system's load average over the last minute, as /proc shows it.
std::string load_average();

// Processor time of this process, and a monotonic wall clock, in seconds.
double cpu_seconds();
double wall_seconds();

}  // namespace bench
