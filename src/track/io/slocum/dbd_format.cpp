/*
 * Reads a Slocum segment file in stages: the text header, the text list of sensors, and the binary
 * cycles of values. The header supplies the counts that read_sensor_list takes, and the list it
 * returns is the input of CycleLayout. The layout's tables let read_cycles step over sensors that
 * were not asked for without decoding them. byte_order finds out from a block of known values how
 * the numbers are stored. Bad text throws miscli::Error through fail, while byte_order and
 * read_cycles report by their return values.
 */
#include "track/io/slocum/dbd_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "miscli/error.h"

namespace track::slocum {

namespace {

[[noreturn]] void fail(std::string_view name, const std::string& reason) {
    throw miscli::Error(miscli::Failure::unreadable, std::string(name), reason);
}

std::string_view text_of(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The carriage return counts as blank, so lines that end in CR LF read the same as those that end
// in LF.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The whole text must be used up: "12" gives 12, while "12x", "+12", an empty text and a number
// too large for long long give nullopt.
std::optional<long long> whole(std::string_view s) {
    long long v = 0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    if (s.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return v;
}

// A header line's text shown in a message: printable and short.
std::string shown(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 40)) out += (c >= ' ' && c < 127) ? c : '?';
    return out;
}

// The next line of text from `at` (without its end); nullopt when no line
// end comes within `limit` bytes.
std::optional<std::string_view> next_line(std::string_view text, std::size_t& at, std::size_t limit) {
    // at moves only when a line is returned. A line of exactly limit bytes is still accepted, and
    // a last line without a line end is not.
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos || end - at > limit) return std::nullopt;
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    return line;
}

// Each slot stays empty until its tag is met, so that a missing tag can be told from one that is
// 0.
struct Tags {
    std::optional<long long> encoding_ver, num_ascii_tags, total, spc, state_bytes, factored;
};

// Both bounds are allowed values and must themselves fit in an int, which makes the final cast
// lossless.
int checked(std::string_view name, const std::optional<long long>& v, const char* key, long long lo, long long hi) {
    if (!v) fail(name, std::string("no ") + key + " in the header");
    if (*v < lo || *v > hi)
        fail(name, std::string(key) + " " + std::to_string(*v) + " is not " + std::to_string(lo) + " to " +
                       std::to_string(hi));
    return static_cast<int>(*v);
}

}  // namespace

bool starts_as_segment(std::span<const unsigned char> head) {
    const std::string_view t = text_of(head);
    if (t.substr(0, kLabelKey.size()) != kLabelKey) return false;
    // The number of spaces between key and value is free, and there may be none.
    std::size_t at = kLabelKey.size();
    while (at < t.size() && t[at] == ' ') ++at;
    // at is no greater than the size of t, so substr cannot throw; a head cut inside the value
    // gives a shorter text, which compares unequal.
    return t.substr(at, kLabelValue.size()) == kLabelValue;
}

bool starts_as_sensor_list(std::span<const unsigned char> head) { return text_of(head).substr(0, 3) == "s: "; }

Header read_header(std::string_view name, std::span<const unsigned char> bytes) {
    if (bytes.empty()) fail(name, "the file is empty");
    if (!starts_as_segment(bytes)) fail(name, "not a Slocum segment file (it does not start with dbd_label)");
    const std::string_view text = text_of(bytes);
    constexpr std::size_t kMaxLine = 1024;
    Header h;
    Tags tags;
    std::size_t at = 0;
    int lines = 0;
    // The number of header lines is itself one of the tags. Until it is met the loop reads on, up
    // to kMaxTags lines; after that it stops once that many are read, the tag's own line included.
    while (!tags.num_ascii_tags || lines < *tags.num_ascii_tags) {
        if (lines >= kMaxTags) fail(name, "the header has no num_ascii_tags in its first lines");
        const auto line = next_line(text, at, kMaxLine);
        if (!line) fail(name, "the header ends after " + std::to_string(lines) + " lines");
        ++lines;
        // Only the first colon separates, so a value such as 12:30:00 keeps its own.
        const std::size_t colon = line->find(':');
        if (colon == std::string_view::npos) fail(name, "header line " + std::to_string(lines) + " is not key: value");
        const std::string_view key = trim(line->substr(0, colon));
        const std::string_view value = trim(line->substr(colon + 1));
        const auto number = [&](std::optional<long long>& slot) {
            slot = whole(value);
            if (!slot) fail(name, std::string(key) + " \"" + shown(value) + "\" is not a whole number");
        };
        // A key not named in this chain is passed over, but its line still counts.
        if (key == "encoding_ver") number(tags.encoding_ver);
        else if (key == "num_ascii_tags") {
            number(tags.num_ascii_tags);
            // The count covers the lines already read, this one among them: a 2 found on the third
            // line cannot be right.
            if (*tags.num_ascii_tags < lines || *tags.num_ascii_tags > kMaxTags)
                fail(name, "num_ascii_tags " + std::to_string(*tags.num_ascii_tags) + " is not " +
                               std::to_string(lines) + " to " + std::to_string(kMaxTags));
        } else if (key == "total_num_sensors") number(tags.total);
        else if (key == "sensors_per_cycle") number(tags.spc);
        else if (key == "state_bytes_per_cycle") number(tags.state_bytes);
        else if (key == "sensor_list_factored") number(tags.factored);
        else if (key == "sensor_list_crc") h.crc = std::string(value);
        else if (key == "mission_name") h.mission_name = std::string(value);
        else if (key == "full_filename") h.full_filename = std::string(value);
        else if (key == "the8x3_filename") h.the8x3_filename = std::string(value);
        else if (key == "filename_extension") h.filename_extension = std::string(value);
        else if (key == "fileopen_time") h.fileopen_time = std::string(value);
    }
    // at now stands just after the last header line, so it is the length of the header in bytes.
    h.size = at;
    h.num_ascii_tags = lines;
    // The version first: another encoding may lay out everything else
    // differently.
    if (!tags.encoding_ver) fail(name, "no encoding_ver in the header");
    if (*tags.encoding_ver != kEncodingVer)
        fail(name, "encoding_ver " + std::to_string(*tags.encoding_ver) + " is not " + std::to_string(kEncodingVer) +
                       ", the encoding this program reads");
    h.encoding_ver = kEncodingVer;
    h.total_num_sensors = checked(name, tags.total, "total_num_sensors", 1, kMaxSensors);
    // Bounded by the total read just before, since a cycle cannot hold more sensors than there
    // are.
    h.sensors_per_cycle = checked(name, tags.spc, "sensors_per_cycle", 0, h.total_num_sensors);
    // Each sensor has 2 bits of state, four sensors to a byte, rounded up: 5 sensors need (5 + 3)
    // / 4 = 2 bytes. The tag must give exactly this, so it serves as both bounds.
    const int state = (h.sensors_per_cycle + 3) / 4;
    h.state_bytes_per_cycle = checked(name, tags.state_bytes, "state_bytes_per_cycle", state, state);
    h.factored = checked(name, tags.factored, "sensor_list_factored", 0, 1) == 1;
    if (h.crc.empty()) fail(name, "no sensor_list_crc in the header");
    // The cast to unsigned char matters, because isxdigit is undefined for a negative char.
    if (h.crc.size() > 16 || !std::all_of(h.crc.begin(), h.crc.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        fail(name, "sensor_list_crc \"" + shown(h.crc) + "\" is not hexadecimal digits");
    // Put in lower case so that AB12 and ab12 become the same text.
    std::transform(h.crc.begin(), h.crc.end(), h.crc.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return h;
}

SensorList read_sensor_list(std::string_view where, std::span<const unsigned char> bytes, int total,
                            int sensors_per_cycle) {
    const std::string_view text = text_of(bytes);
    constexpr std::size_t kMaxLine = 512;
    SensorList list;
    // Neither count may be negative, which read_header sees to; a negative one would turn into a
    // huge size here.
    list.sensors.reserve(static_cast<std::size_t>(total));
    // A size of 0 marks a place in the cycle that no sensor has taken yet; real sizes are 1, 2, 4
    // or 8.
    list.sizes.assign(static_cast<std::size_t>(sensors_per_cycle), 0);
    std::size_t at = 0;
    for (int i = 0; i < total; ++i) {
        const auto line = next_line(text, at, kMaxLine);
        const std::string n = std::to_string(i + 1);
        if (!line)
            fail(where, "the sensor list ends after " + std::to_string(i) + " of its " + std::to_string(total) +
                            " sensors");
        // s: T|F index cycle_index bytes name [units]
        std::string_view fields[7];
        std::size_t count = 0;
        std::string_view rest = *line;
        // Six fields are required and the units may be missing; whatever follows a seventh field
        // is left unread.
        while (count < 7) {
            rest = trim(rest);
            if (rest.empty()) break;
            // For the last field the search gives npos, which min brings back to the end of the
            // line.
            const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
            fields[count++] = rest.substr(0, end);
            rest.remove_prefix(end);
        }
        if (count < 6 || fields[0] != "s:" || (fields[1] != "T" && fields[1] != "F"))
            fail(where, "sensor line " + n + " is not \"s: T|F index cycle_index bytes name units\"");
        const auto cycle_index = whole(fields[3]);
        const auto size = whole(fields[4]);
        // The sensor's own index must be a number but is not used further; the cycle index decides
        // its place.
        if (!whole(fields[2]) || !cycle_index || !size)
            fail(where, "sensor line " + n + ": index, cycle index or bytes is not a whole number");
        if (*size != 1 && *size != 2 && *size != 4 && *size != 8)
            fail(where, "sensor line " + n + ": " + std::to_string(*size) + " bytes, not 1, 2, 4 or 8");
        Sensor s;
        s.name = std::string(fields[5]);
        s.bytes = static_cast<int>(*size);
        s.cycle_index = -1;
        // A sensor with a negative cycle index is listed but takes no place in the cycles.
        if (*cycle_index >= 0) {
            // The range is tested first, so that sizes is not read past its end.
            if (*cycle_index >= sensors_per_cycle || list.sizes[static_cast<std::size_t>(*cycle_index)] != 0)
                fail(where, "sensor line " + n + ": cycle index " + std::to_string(*cycle_index) +
                                " is beyond the cycle or given twice");
            s.cycle_index = static_cast<int>(*cycle_index);
            list.sizes[static_cast<std::size_t>(*cycle_index)] = static_cast<std::uint8_t>(*size);
        }
        list.sensors.push_back(std::move(s));
    }
    // A place left at 0 is a gap: read_cycles would step over its values by 0 bytes and lose its
    // position in the data.
    if (std::find(list.sizes.begin(), list.sizes.end(), 0) != list.sizes.end())
        fail(where, "the sensor list places fewer sensors in a cycle than sensors_per_cycle (" +
                        std::to_string(sensors_per_cycle) + ")");
    // The length of the list's text, so the caller can find what follows it.
    list.text_size = at;
    return list;
}

namespace {

template <class T>
T value_at(const unsigned char* p, bool big_endian) {
    using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                 std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
    // The bytes are copied, as p may be unaligned, and swapped as an unsigned integer; they become
    // a T only once in the machine's order. T must be 2, 4 or 8 bytes wide.
    U u;
    std::memcpy(&u, p, sizeof u);
    if (big_endian != (std::endian::native == std::endian::big)) {
        if constexpr (sizeof(U) == 2) u = __builtin_bswap16(u);
        else if constexpr (sizeof(U) == 4) u = __builtin_bswap32(u);
        else u = __builtin_bswap64(u);
    }
    T t;
    std::memcpy(&t, &u, sizeof t);
    return t;
}

// The size alone picks the type: 1 and 2 are signed integers, so a single byte FF gives -1, while
// 4 and 8 are floating point. read_sensor_list admits no other size, so the default stands for 8.
double decode(const unsigned char* p, unsigned size, bool big_endian) {
    switch (size) {
    case 1:
        return static_cast<double>(static_cast<std::int8_t>(p[0]));
    case 2:
        return static_cast<double>(value_at<std::int16_t>(p, big_endian));
    case 4:
        return static_cast<double>(value_at<float>(p, big_endian));
    default:
        return value_at<double>(p, big_endian);
    }
}

}  // namespace

// After the letters s and a come two bytes that show the order, 12 34 or 34 12, then a float at 4
// and a double at 8 that must confirm it. The reads reach byte 16, so kKnownBytes must not be
// less.
std::optional<bool> byte_order(std::span<const unsigned char> b) {
    if (b.size() < kKnownBytes || b[0] != 's' || b[1] != 'a') return std::nullopt;
    bool big;
    if (b[2] == 0x12 && b[3] == 0x34)
        big = true;
    else if (b[2] == 0x34 && b[3] == 0x12)
        big = false;
    else
        return std::nullopt;
    // Exact comparison is meant: each constant is rounded to the type it is compared in, as the
    // stored value was.
    if (value_at<float>(b.data() + 4, big) != 123.456f || value_at<double>(b.data() + 8, big) != 123456789.12345)
        return std::nullopt;
    return big;
}

// Builds the tables of read_cycles once, so that its loop needs no names. state_bytes must cover
// the places of list.sizes at four to a byte, and names beyond kMaxWanted are left out.
CycleLayout::CycleLayout(const SensorList& list, int state_bytes, std::span<const std::string_view> wanted)
    : wanted_(std::min(wanted.size(), kMaxWanted)),
      spc_(static_cast<int>(list.sizes.size())),
      state_bytes_(state_bytes),
      sizes_(list.sizes) {
    want_of_.assign(sizes_.size(), -1);
    for (std::size_t w = 0; w < kMaxWanted; ++w) slot_[w] = -1;
    for (std::size_t w = 0; w < wanted_; ++w) {
        for (const Sensor& s : list.sensors) {
            // A name that is not in the list, or not in the cycles, keeps slot -1, and its value
            // then stays as CycleState had it.
            if (s.name == wanted[w] && s.cycle_index >= 0) {
                slot_[w] = s.cycle_index;
                want_of_[static_cast<std::size_t>(s.cycle_index)] = static_cast<std::int8_t>(w);
                break;
            }
        }
    }
    const auto sb = static_cast<std::size_t>(state_bytes_);
    has_wanted_.assign(sb, 0);
    // One row of 256 entries per state byte, giving the bytes of values that each possible state
    // calls for. With sizes 4, 2, 1, 8 the state byte 98 hex has the fields 2, 1, 2, 0, and its
    // entry is 4 + 1 = 5.
    skip_.assign(sb * 256, 0);
    for (std::size_t k = 0; k < sb; ++k) {
        for (unsigned b = 0; b < 256; ++b) {
            unsigned total = 0;
            bool bad = false;
            for (unsigned j = 0; j < 4; ++j) {
                // The first sensor of a byte is in its top two bits: j = 0 shifts by 6, j = 3 by
                // 0.
                const unsigned field = (b >> (6 - 2 * j)) & 3u;
                const std::size_t idx = 4 * k + j;
                if (field == 3) bad = true;
                if (field == 2 && idx < sizes_.size()) total += sizes_[idx];
            }
            // Four sensors of 8 bytes add up to 32 at most, so kBadState must lie above that.
            skip_[k * 256 + b] = bad ? kBadState : static_cast<std::uint16_t>(total);
        }
        // One wanted sensor is enough to have read_cycles go through the byte field by field
        // instead of using skip_.
        for (unsigned j = 0; j < 4; ++j)
            if (4 * k + j < want_of_.size() && want_of_[4 * k + j] >= 0) has_wanted_[k] = 1;
    }
}

// NaN stands for a sensor that has had no value yet.
CycleState::CycleState() { std::fill(last, last + kMaxWanted, std::numeric_limits<double>::quiet_NaN()); }

// A cycle is the letter d, the state bytes, then the values of the sensors in state 2 without
// gaps: with sizes 4 and 2 and the state byte A0 hex, it takes 1 + 1 + 6 = 8 bytes. v runs ahead
// over the values while pos stays at the start, so end.at names the start of a cycle that is cut
// short or damaged. state carries the last values and the cycle count from call to call.
CyclesEnd read_cycles(const CycleLayout& layout, std::span<const unsigned char> data, bool big_endian,
                      CycleSink& sink, CycleState& state) {
    const std::size_t n = data.size();
    const unsigned char* d = data.data();
    const auto sb = static_cast<std::size_t>(layout.state_bytes_);
    const std::uint16_t* skip = layout.skip_.data();
    const std::uint8_t* has_wanted = layout.has_wanted_.data();
    const std::uint8_t* sizes = layout.sizes_.data();
    const std::int8_t* want_of = layout.want_of_.data();
    const std::size_t spc = static_cast<std::size_t>(layout.spc_);

    double* last = state.last;
    Cycle c;
    CyclesEnd end;
    std::size_t pos = 0;
    for (;;) {
        end.at = pos;
        end.cycles = state.cycles;
        // Data that stops without the end mark X counts as cut short, even right after a whole
        // cycle.
        if (pos >= n) {
            end.how = CyclesEnd::How::cut_short;
            return end;
        }
        if (d[pos] == 'X') {
            end.how = CyclesEnd::How::end_mark;
            return end;
        }
        if (d[pos] != 'd') {
            end.how = CyclesEnd::How::damaged;
            return end;
        }
        if (n - pos - 1 < sb) {
            end.how = CyclesEnd::How::cut_short;
            return end;
        }
        const unsigned char* states = d + pos + 1;
        std::size_t v = pos + 1 + sb;
        // c is reused, so the states of the cycle before must be cleared; 0 means no news of that
        // sensor.
        std::fill(c.state, c.state + kMaxWanted, std::uint8_t{0});
        for (std::size_t k = 0; k < sb; ++k) {
            const unsigned b = states[k];
            if (!has_wanted[k]) {
                const std::uint16_t s = skip[k * 256 + b];
                if (s == kBadState) {
                    end.how = CyclesEnd::How::damaged;
                    return end;
                }
                // v may pass the end of the data here; nothing is read at it before a check.
                v += s;
                continue;
            }
            for (std::size_t j = 0; j < 4; ++j) {
                const std::size_t idx = 4 * k + j;
                const unsigned field = (b >> (6 - 2 * j)) & 3u;
                if (field == 3) {
                    end.how = CyclesEnd::How::damaged;
                    return end;
                }
                // Fields past the last sensor only fill up the last state byte: with 5 sensors,
                // three of the second byte's four.
                if (idx >= spc || field == 0) continue;
                const int w = want_of[idx];
                // State 1 has no bytes in the data: the value is the one already held in last, so
                // v stays where it is.
                if (field == 1) {
                    if (w >= 0) c.state[w] = 1;
                    continue;
                }
                const unsigned size = sizes[idx];
                if (w >= 0) {
                    // The first test is needed because v may already be past n after skipped
                    // values, and n - v would wrap.
                    if (v > n || n - v < size) {
                        end.how = CyclesEnd::How::cut_short;
                        return end;
                    }
                    last[w] = decode(d + v, size, big_endian);
                    c.state[w] = 2;
                }
                v += size;
            }
        }
        // Skipped values were added without a check, so the cycle goes to the sink only if all of
        // it is there.
        if (v > n) {
            end.how = CyclesEnd::How::cut_short;
            return end;
        }
        // Every value is handed over, also those in state 0, which are older ones or NaN; c.state
        // tells them apart.
        std::copy(last, last + kMaxWanted, c.value);
        sink.cycle(c);
        ++state.cycles;
        pos = v;
    }
}

}  // namespace track::slocum
