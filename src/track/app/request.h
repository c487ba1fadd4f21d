// What a run is asked to do: the dialogue's answers given in advance
// (the command line), the files to write and how.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qpl/devices/page.h"

namespace track {

// The dialogue's answers given in advance. Names are used whole.
struct Request {
    std::string sci_name;
    std::string bathy_name;
    bool all_dives = true;  // else first..last
    int first = 0;
    int last = 0;
    float inches_per_ms = 2.0f;
    int skip = 0;
    int per_label = 5;
    int smooth = 0;          // smoothing passes before the first picture
    std::optional<qpl::Orientation> orient;  // none: by the map's shape
    // The files to write (output_name.h: "%d" patterns for the last
    // dive; "-" standard output, in stdout_format); none shows the map in
    // the window.
    std::vector<std::string> outputs;
    std::string stdout_format;  // the extension of the format of "-" (".png")
    int width_px = 1058;     // picture size of a PNG or WebP output
    int height_px = 894;     // 0: the height that keeps the shape of what the picture shows
    bool size_given = false;  // --size was given (else the two above are the default)
    // What a picture file shows: automatic is the drawing for PNG and
    // WebP, the page for PDF and SVG; the EPS hard copy is always the page.
    enum class Fit { automatic, page, map };
    Fit fit = Fit::automatic;
    // The year of a science file's first dive, for the times of the table.
    std::optional<int> year;
    // The pilot's targets file ("": none), and the target the first
    // dive steers for ("": the file's first).
    std::string targets;
    std::string target;
    // A picture gets a title line (mission, dives, the newest dive's end)
    // and a ring at the newest position.
    bool annotate = false;
    // The readers' informative lines (a grid's title) are not printed.
    bool quiet = false;
    // A run of every dive's files: for each dive D of first..last, the
    // outputs (patterns naming the dive) of the range first..D, each as a
    // run of that range alone would write them.
    bool each_dive = false;
    // --write-dives: of those dives, only the files of write_first..
    // write_last are written (0: every dive's). Files whose names carry no
    // dive are written once, for the whole range first..last.
    int write_first = 0;
    int write_last = 0;
    // The map's extent and page: each picture its own range's (false), or
    // those of the whole range (--each-dive) or of every dive of the file
    // (a single picture), so that the pictures of a mission line up.
    bool mission_extent = false;
    // Pictures drawn at once by --each-dive; 0: one per processor (a
    // number given without --each-dive is said to do nothing).
    int jobs = 0;
    // A folder of Slocum sensor list cache files, looked in first ("": none).
    std::string sensor_cache;
    // Minutes between a web page's reloads of itself while open; 0: none.
    int refresh_minutes = 0;
};

}  // namespace track
