// The layout of a Slocum segment file ("dinkum binary data"), read from
// its public description: the ASCII header of key: value lines, the
// sensor list (in the file, or factored out into a cache file), the known
// bytes that fix the byte order, and the cycles. Every check a reader
// needs is here; what goes wrong throws miscli::Error(Failure::unreadable)
// naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace track::slocum {

// The first line of every segment file: this key, blanks, this value.
inline constexpr std::string_view kLabelKey = "dbd_label:";
inline constexpr std::string_view kLabelValue = "DBD(dinkum_binary_data)file";
// The one encoding this reader knows.
inline constexpr int kEncodingVer = 5;
// Bounds that no glider comes near: a damaged header cannot make the
// reader size anything by them.
inline constexpr int kMaxTags = 200;
inline constexpr int kMaxSensors = 65536;

// True when the bytes begin as a segment file does.
bool starts_as_segment(std::span<const unsigned char> head);
// True when the bytes begin as a sensor list (a cache file) does: "s: ".
bool starts_as_sensor_list(std::span<const unsigned char> head);

struct Header {
    std::size_t size = 0;  // bytes of the header, its last line's end included
    int encoding_ver = 0;
    int num_ascii_tags = 0;
    int total_num_sensors = 0;
    int sensors_per_cycle = 0;
    int state_bytes_per_cycle = 0;
    bool factored = false;
    std::string crc;  // sensor_list_crc, lower case
    // For naming and ordering; empty where the header has none.
    std::string mission_name, full_filename, the8x3_filename, filename_extension, fileopen_time;
};

// The header at the start of bytes; name is the file in messages.
Header read_header(std::string_view name, std::span<const unsigned char> bytes);

struct Sensor {
    std::string name;
    int cycle_index = -1;  // its place in each cycle; -1: not in this file's cycles
    int bytes = 0;         // 1, 2, 4 or 8
};

struct SensorList {
    std::vector<Sensor> sensors;       // in the list's order
    std::vector<std::uint8_t> sizes;   // bytes of each sensor by cycle index
    std::size_t text_size = 0;         // bytes of the list's text
};

// The first `total` lines of text as sensors "s: T|F index cycle_index
// bytes name units"; `where` names the file (or cache file) in messages.
// Checks the cycle indexes against sensors_per_cycle: each of 0..spc-1 once.
SensorList read_sensor_list(std::string_view where, std::span<const unsigned char> text, int total,
                            int sensors_per_cycle);

// The 16 known bytes at the start of bytes: 's', 'a', the 2-byte integer
// 0x1234, the float 123.456, the double 123456789.12345. Returns whether
// the file is big-endian; nullopt when the bytes are not those.
inline constexpr std::size_t kKnownBytes = 16;
std::optional<bool> byte_order(std::span<const unsigned char> bytes);

// The sensors a reading wants, by name, and how to step over the others.
inline constexpr std::size_t kMaxWanted = 8;

// One cycle as the reading sees it: per wanted sensor its state (0 not
// set, 1 same as before, 2 a new value) and its value (the newest one;
// NaN before the first).
struct Cycle {
    std::uint8_t state[kMaxWanted];
    double value[kMaxWanted];
};

// What a reading of cycles carries from one piece of a file to the next:
// each wanted sensor's newest value, and the cycles read.
struct CycleState {
    double last[kMaxWanted];
    long cycles = 0;
    CycleState();
};

// How the cycles ended.
struct CyclesEnd {
    enum class How { end_mark, cut_short, damaged } how = How::end_mark;
    long cycles = 0;      // whole cycles read (of the file so far)
    std::size_t at = 0;   // the byte (of the data given) where reading stopped: a cut short cycle's start
};

class CycleSink {
public:
    virtual ~CycleSink() = default;
    virtual void cycle(const Cycle& c) = 0;
};


class CycleLayout {
public:
    CycleLayout(const SensorList& list, int state_bytes, std::span<const std::string_view> wanted);

    // The wanted sensor w is in the file's cycles.
    bool has(std::size_t w) const { return slot_[w] >= 0; }
    std::size_t wanted() const { return wanted_; }

private:
    friend CyclesEnd read_cycles(const CycleLayout& layout, std::span<const unsigned char> data, bool big_endian,
                                 CycleSink& sink, CycleState& state);
    std::size_t wanted_ = 0;
    int slot_[kMaxWanted];               // cycle index of each wanted sensor, -1 when absent
    int spc_ = 0, state_bytes_ = 0;
    std::vector<std::uint8_t> sizes_;    // by cycle index
    std::vector<std::int8_t> want_of_;   // by cycle index: the wanted number, or -1
    std::vector<std::uint8_t> has_wanted_;  // by state byte: one of its four sensors is wanted
    // By state byte and its value: the bytes of the new values of its four
    // sensors; kBadState when one field is 3, which no writer writes.
    std::vector<std::uint16_t> skip_;
};

inline constexpr std::uint16_t kBadState = 0xffff;

// Reads the cycles of data (the bytes after the known bytes) to the end
// mark, or as far as they are whole. The state goes on from a piece of a
// file to the next: a piece that ends inside a cycle is cut short at that
// cycle's start, from where the next piece (that cycle's bytes and more)
// goes on.
CyclesEnd read_cycles(const CycleLayout& layout, std::span<const unsigned char> data, bool big_endian,
                      CycleSink& sink, CycleState& state);
inline CyclesEnd read_cycles(const CycleLayout& layout, std::span<const unsigned char> data, bool big_endian,
                             CycleSink& sink) {
    CycleState state;
    return read_cycles(layout, data, big_endian, sink, state);
}

}  // namespace track::slocum
