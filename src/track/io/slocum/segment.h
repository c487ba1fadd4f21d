// One Slocum segment file read into what the map needs of it: its header,
// the GPS fixes the glider took (those it marked invalid left out), the
// depth-averaged water velocities it reported, with their times. Only
// those sensors are decoded; the state bits step over the rest. Sensor
// lists factored out of the files are found in cache files (SensorLists).
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "miscli/note.h"
#include "track/io/slocum/dbd_format.h"

namespace track::slocum {

// The sensor lists of one reading: those files carry, and those of the
// cache files `<crc>.cac` (or compressed `.ccc`, any case) in the folders
// given, looked for in that order. Each list is read once.
class SensorLists {
public:
    explicit SensorLists(std::vector<std::string> folders = {});
    SensorLists(const SensorLists&) = delete;
    SensorLists& operator=(const SensorLists&) = delete;
    ~SensorLists();

    struct Entry {
        std::vector<unsigned char> text;  // the list's text as it was read
        SensorList list;
        std::unique_ptr<CycleLayout> layout;  // the flight sensors' layout
    };

    // The list of crc, from a cache file where none was taken from a file;
    // nullptr when no folder holds it. A cache file that cannot be read
    // throws (Failure::unreadable naming it).
    const Entry* find(const std::string& crc, int total, int sensors_per_cycle);
    // A list a file carries (its text), kept for the files that name its
    // crc; the kept one when the same text is there already.
    const Entry* carried(std::string_view file, const std::string& crc, std::span<const unsigned char> text,
                         int total, int sensors_per_cycle);
    // The folders looked in, for a message: "a, b or c".
    std::string places() const;

private:
    std::vector<std::string> folders_;
    std::map<std::string, std::unique_ptr<Entry>> by_crc_;
    std::vector<std::unique_ptr<Entry>> spare_;  // lists carried under a crc already taken
    std::map<std::string, std::map<std::string, std::string>> listed_;  // folder: lower-case name to path
};

struct GpsFix {
    double time = 0.0;  // seconds since 1970-01-01 UTC
    double lat = 0.0, lon = 0.0;  // degrees
};

struct WaterVelocity {
    double time = 0.0;
    double vx = 0.0, vy = 0.0;  // m/s east and north
};

struct Segment {
    Header header;
    bool science = false;  // a science file (tbd, ebd, nbd, ...): not decoded
    std::vector<GpsFix> fixes;
    std::vector<WaterVelocity> currents;
    double first_time = 0.0, last_time = 0.0;  // of its cycles; NaN for none
};

// The flight sensors the map needs, as CycleLayout wants them.
enum FlightSensor : std::size_t { kTime, kGpsLat, kGpsLon, kGpsStatus, kGpsFullStatus, kWaterVx, kWaterVy, kFlightSensors };

// True for a file extension (any case, without its dot) of the science
// files and their compressed twins.
bool science_extension(std::string_view ext);
// Whether a header (and its file's name) is a science file's.
bool science_file(const Header& h, std::string_view file_name);

// A position in signed DDMM.MMMM as degrees; NaN for no position
// (69696969, beyond 90 or 180 degrees, minutes of 60 or more).
double degrees_of(double ddmm, double max_degrees);

// Reads the bytes of a segment file, plain or compressed (a compressed one
// is inflated a piece at a time); name is the file in messages. A file that ends inside a cycle, or is
// damaged between cycles, keeps its whole cycles and adds a warning to
// notes. A missing cache throws Failure::slocum_no_sensor_list (reason:
// the crc, context: the folders looked in).
Segment read_segment(std::string_view name, std::span<const unsigned char> bytes, SensorLists& lists,
                     miscli::Notes& notes);

// Whether bytes (a file's first ones) are a segment file, plain or
// compressed; the header's bytes (plain) are put in head when so.
bool segment_head(std::span<const unsigned char> bytes, std::vector<unsigned char>& head);

}  // namespace track::slocum

namespace track::slocum {

// The largest file read: no segment file comes near it.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 31;

// Reads the regular file path whole into out (at most limit bytes, else
// Failure::unreadable); an open or read that fails throws
// Failure::unreadable naming it with the system's reason.
void read_whole(const std::string& path, std::vector<unsigned char>& out, std::size_t limit = kMaxFileBytes);

}  // namespace track::slocum
