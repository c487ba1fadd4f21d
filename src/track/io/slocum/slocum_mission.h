// A Slocum glider mission from its segment files into the per-dive table:
// one dive per flight file (sbd, dbd, mbd, or a compressed twin), in the
// glider's order (mission and segment number from the header's 8.3 name,
// else its long name, else the file name), from the last GPS fix before
// the dive to the first one after it, with the depth-averaged current the
// glider reported at that surfacing. Files are told by their content,
// whatever their names.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "miscli/note.h"
#include "track/io/slocum/segment.h"
#include "track/model/dives.h"

namespace track::slocum {

struct Options {
    // --sensor-cache: a folder of cache files looked in first (empty: none).
    std::string sensor_cache;
};

// A gap between two fixes shorter than this is time at the surface, not a
// dive.
inline constexpr double kMinDiveSeconds = 60.0;

// True for a regular file that is a segment file, plain or compressed.
bool is_segment_file(const std::string& path);

// One segment file as the whole mission (dive 1); every fault throws
// miscli::Error naming it; a science file alone is
// Failure::slocum_science_only. Warnings go to notes.
void read_file(const std::string& path, DiveTable& t, miscli::Notes& notes, const Options& options);

// What tells a file of another kind of mission by its first bytes.
using OtherKind = std::function<bool(std::span<const unsigned char> head)>;

// The folder's segment files as the mission. Returns false, reading
// nothing, when it holds no segment file, or fewer than files of the kind
// `other` tells. A file that cannot be read is noted and left out (those
// without their sensor list once for all); throws when no flight file can
// be read, for a folder of science files only, and above MXPR dives.
bool read_folder(const std::string& folder, DiveTable& t, miscli::Notes& notes, const Options& options,
                 const OtherKind& other);

// One file's bytes in memory (plain or compressed) as the mission, with
// the sensor lists given; name stands for the file.
void read_memory(std::string_view name, std::span<const unsigned char> bytes, SensorLists& lists, DiveTable& t,
                 miscli::Notes& notes);

}  // namespace track::slocum
