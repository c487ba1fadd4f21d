/*
 * Turns the bytes of a segment file, plain or LZ4 compressed, into a Segment of position fixes and
 * water currents. prepare reads the header, finds the sensor list and the byte order, and tells
 * where the cycles start; read_cycles then feeds each cycle to a FlightSink, which fills the
 * Segment. A science file stops after its header. SensorLists keeps parsed lists by crc from one
 * file to the next, and the layouts used here point into it, so it has to outlive the reading.
 */
#include "track/io/slocum/segment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "miscli/error.h"
#include "track/io/slocum/lz4_frames.h"

namespace track::slocum {

namespace {

namespace fs = std::filesystem;

// The order is a contract: these names go to CycleLayout as the wanted sensors, and FlightSink
// finds their states and values in a Cycle by the matching indexes (kTime, kGpsLat and so on). A
// Cycle has room for kMaxWanted of them.
constexpr std::string_view kFlightNames[kFlightSensors] = {
    "m_present_time", "m_gps_lat", "m_gps_lon", "m_gps_status", "m_gps_full_status", "m_water_vx", "m_water_vy"};

// The value the gliders write for "no fix".
constexpr double kNoFix = 69696969.0;

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, hence the step through unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

[[noreturn]] void unreadable(std::string_view name, const std::string& reason) {
    throw miscli::Error(miscli::Failure::unreadable, std::string(name), reason);
}

std::unique_ptr<SensorLists::Entry> entry_of(std::string_view where, std::span<const unsigned char> text, int total,
                                             int sensors_per_cycle) {
    auto e = std::make_unique<SensorLists::Entry>();
    e->list = read_sensor_list(where, text, total, sensors_per_cycle);
    // Exactly the bytes the list took up are copied: carried compares them with later files, and
    // prepare steps over that many to reach the known bytes.
    e->text.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(e->list.text_size));
    // A state byte covers four sensors, two bits each, rounded up: 5 sensors in the cycle take (5
    // + 3) / 4 = 2 bytes.
    const auto state_bytes = (sensors_per_cycle + 3) / 4;
    e->layout = std::make_unique<CycleLayout>(e->list, state_bytes, std::span<const std::string_view>(kFlightNames));
    return e;
}

// The list's counts against those of the header that names it.
bool fits(const SensorLists::Entry& e, int total, int sensors_per_cycle) {
    // Needed because SensorLists answers a known crc from its store without looking at the counts
    // asked for.
    return e.list.sensors.size() == static_cast<std::size_t>(total) &&
           e.list.sizes.size() == static_cast<std::size_t>(sensors_per_cycle);
}

}  // namespace

void read_whole(const std::string& path, std::vector<unsigned char>& out, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) unreadable(path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        unreadable(path, "not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        ::close(fd);
        unreadable(path, "larger than " + std::to_string(limit >> 20) + " MiB");
    }
    // The size seen by fstat fixes how much is read: bytes added to the file later are left out,
    // and if it shrinks the loop stops at its new end.
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            // close may overwrite errno, so the reason is saved first.
            const int err = errno;
            ::close(fd);
            unreadable(path, std::strerror(err));
        }
        if (r == 0) break;  // shorter than it was: what is there
        got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    ::close(fd);
}

SensorLists::SensorLists(std::vector<std::string> folders) : folders_(std::move(folders)) {}
SensorLists::~SensorLists() = default;

// Looks in the store, then in the folders in their given order, with .cac before .ccc in each. The
// first file found decides: if it is damaged the error goes to the caller, and later folders are
// not tried.
const SensorLists::Entry* SensorLists::find(const std::string& crc, int total, int sensors_per_cycle) {
    if (const auto it = by_crc_.find(crc); it != by_crc_.end()) return it->second.get();
    for (const std::string& folder : folders_) {
        // Each folder is listed once and the listing kept, so a cache file added afterwards is not
        // noticed by this object.
        auto& names = listed_[folder];
        if (names.empty()) {
            std::error_code ec;
            // Names are keyed in lower case to match the lower-case crc. A folder that cannot be
            // listed raises no error and simply offers no files.
            for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
                names.emplace(lower(it->path().filename().string()), it->path().string());
            names.emplace("", "");  // listed, even when empty
        }
        for (const char* ext : {".cac", ".ccc"}) {
            const auto hit = names.find(crc + ext);
            if (hit == names.end()) continue;
            std::vector<unsigned char> bytes, inflated;
            read_whole(hit->second, bytes);
            std::span<const unsigned char> text = bytes;
            if (std::string_view(ext) == ".ccc") {
                if (!inflate(hit->second, bytes, inflated)) unreadable(hit->second, "the last LZ4 block is cut short");
                text = inflated;
            }
            auto e = entry_of(hit->second, text, total, sensors_per_cycle);
            // The entry sits behind a unique_ptr, so the pointer handed out stays good while the
            // map grows.
            return by_crc_.emplace(crc, std::move(e)).first->second.get();
        }
    }
    return nullptr;
}

const SensorLists::Entry* SensorLists::carried(std::string_view file, const std::string& crc,
                                               std::span<const unsigned char> text, int total, int sensors_per_cycle) {
    if (const auto it = by_crc_.find(crc); it != by_crc_.end()) {
        const Entry& e = *it->second;
        // The crc alone is not trusted for a list inside a file: the stored entry serves only if
        // this file's text starts with the very same bytes. The size test comes first because
        // std::equal reads as many bytes as the stored text has.
        if (text.size() >= e.text.size() && std::equal(e.text.begin(), e.text.end(), text.begin())) return &e;
    }
    auto e = entry_of(file, text, total, sensors_per_cycle);
    // The first list of a crc is kept for the factored files.
    auto [it, fresh] = by_crc_.emplace(crc, std::move(e));
    if (fresh) return it->second.get();
    spare_.push_back(std::move(e));
    return spare_.back().get();
}

std::string SensorLists::places() const {
    std::string text;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        // Three folders read as "a, b or c", two as "a or b".
        if (i > 0) text += i + 1 == folders_.size() ? " or " : ", ";
        text += folders_[i];
    }
    return text.empty() ? "no folder" : text;
}

bool science_extension(std::string_view ext) {
    const std::string e = lower(ext);
    for (const char* s : {"tbd", "ebd", "nbd", "tcd", "ecd", "ncd"})
        if (e == s) return true;
    return false;
}

namespace {

bool flight_extension(std::string_view ext) {
    const std::string e = lower(ext);
    for (const char* s : {"sbd", "dbd", "mbd", "scd", "dcd", "mcd"})
        if (e == s) return true;
    return false;
}

}  // namespace

bool science_file(const Header& h, std::string_view file_name) {
    // The extension recorded in the header outranks the file's present name, which counts only
    // when the header's is of neither kind. A file that neither source marks as science is read as
    // a flight file.
    if (science_extension(h.filename_extension)) return true;
    if (flight_extension(h.filename_extension)) return false;
    const std::size_t dot = file_name.rfind('.');
    return dot != std::string_view::npos && science_extension(file_name.substr(dot + 1));
}

double degrees_of(double ddmm, double max_degrees) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // The bound is in the same degrees-and-minutes form: 90 degrees is 9000, which itself still
    // passes.
    if (!std::isfinite(ddmm) || ddmm == kNoFix || std::fabs(ddmm) > max_degrees * 100.0) return kNaN;
    // trunc rounds toward zero, so degrees and minutes share a sign: 4330.0 gives 43 and 30, thus
    // 43.5; -7030.0 gives -70 and -30, thus -70.5. A value such as 4375.0, with 75 minutes, is
    // refused below.
    const double whole = std::trunc(ddmm / 100.0);
    const double minutes = ddmm - whole * 100.0;
    if (std::fabs(minutes) >= 60.0) return kNaN;
    return whole + minutes / 60.0;
}

namespace {

// Keeps, cycle by cycle, each new fix and each reported current.
class FlightSink final : public CycleSink {
public:
    FlightSink(const CycleLayout& layout, Segment& s) : segment_(s) {
        // kFlightSensors, one past the last index, stands for "no status sensor in this file".
        status_ = layout.has(kGpsStatus) ? kGpsStatus : layout.has(kGpsFullStatus) ? kGpsFullStatus : kFlightSensors;
    }
    void cycle(const Cycle& c) override {
        const double time = c.value[kTime];
        // The value is the newest time reported, so a cycle without a time of its own takes the
        // one before; cycles ahead of the first time are dropped.
        if (!std::isfinite(time)) return;
        if (!std::isfinite(segment_.first_time)) segment_.first_time = time;
        segment_.last_time = time;
        // One coordinate set in this cycle is enough, the other coming from its newest value.
        // State 1, same as before, counts too, so an unchanged position reported again adds
        // another fix.
        if (c.state[kGpsLat] || c.state[kGpsLon]) {
            // Where the glider says whether the fix is valid, only a valid
            // one (status 0) is taken.
            const bool marked_bad = status_ < kFlightSensors && std::isfinite(c.value[status_]) && c.value[status_] != 0.0;
            const double lat = degrees_of(c.value[kGpsLat], 90.0);
            const double lon = degrees_of(c.value[kGpsLon], 180.0);
            if (!marked_bad && std::isfinite(lat) && std::isfinite(lon)) segment_.fixes.push_back({time, lat, lon});
        }
        if (c.state[kWaterVx] || c.state[kWaterVy]) {
            const double vx = c.value[kWaterVx], vy = c.value[kWaterVy];
            if (std::isfinite(vx) && std::isfinite(vy)) segment_.currents.push_back({time, vx, vy});
        }
    }

private:
    Segment& segment_;
    std::size_t status_;
};

}  // namespace

namespace {

// What a segment file gives before its cycles: its list's layout, its
// byte order and where the cycles start; no layout for a science file.
struct Prepared {
    // Borrowed from an entry that SensorLists owns.
    const CycleLayout* layout = nullptr;
    bool big_endian = true;
    std::size_t at = 0;
};

Prepared prepare(std::string_view name, std::span<const unsigned char> plain, SensorLists& lists, Segment& s) {
    // NaN marks "no time yet"; FlightSink tests first_time for it to catch the first cycle with a
    // time.
    s.first_time = s.last_time = std::numeric_limits<double>::quiet_NaN();
    s.header = read_header(name, plain);
    const Header& h = s.header;
    const std::size_t slash = name.rfind('/');
    s.science = science_file(h, slash == std::string_view::npos ? name : name.substr(slash + 1));
    // A science file holds nothing the map needs.
    if (s.science) return {};
    // at moves over the header, then over the sensor list if the file carries one, and at last
    // over the known bytes.
    std::size_t at = h.size;
    const SensorLists::Entry* list = nullptr;
    if (h.factored) {
        list = lists.find(h.crc, h.total_num_sensors, h.sensors_per_cycle);
        if (!list)
            throw miscli::Error(miscli::Failure::slocum_no_sensor_list, std::string(name), h.crc, lists.places());
    } else {
        // The whole rest of the file is passed, since the list's length is known only once it is
        // parsed or matched.
        list = lists.carried(name, h.crc, plain.subspan(at), h.total_num_sensors, h.sensors_per_cycle);
        at += list->text.size();
    }
    if (!fits(*list, h.total_num_sensors, h.sensors_per_cycle))
        unreadable(name, "the sensor list " + h.crc + " holds " + std::to_string(list->list.sensors.size()) +
                             " sensors, " + std::to_string(list->list.sizes.size()) +
                             " of them in the cycle; the header says " + std::to_string(h.total_num_sensors) +
                             " and " + std::to_string(h.sensors_per_cycle));
    const auto big_endian = byte_order(plain.subspan(at));
    if (!big_endian) unreadable(name, "the known bytes after the sensor list are not there");
    return {list->layout.get(), *big_endian, at + kKnownBytes};
}

// A warning for cycles that did not end with the end mark; at is the byte
// of the plain file where reading stopped.
void note_end(std::string_view name, const CyclesEnd& end, std::size_t at, miscli::Notes& notes) {
    if (end.how == CyclesEnd::How::cut_short)
        notes.push_back(miscli::Note::cut_short(std::string(name), end.cycles, at));
    else if (end.how == CyclesEnd::How::damaged)
        notes.push_back(miscli::Note::damaged_cycle(std::string(name), end.cycles, at));
}

// The plain bytes a compressed file is read through, a piece at a time:
// the header and sensor list fit in the first, the cycles go on piece by
// piece (a whole file inflated at once would be written, and faulted in,
// only to be read once).
constexpr std::size_t kFirstPiece = std::size_t{4} << 20;
constexpr std::size_t kPiece = std::size_t{256} << 10;

Segment read_compressed(std::string_view name, std::span<const unsigned char> packed, SensorLists& lists,
                        miscli::Notes& notes) {
    Frames frames(name, packed);
    std::vector<unsigned char> buf;
    frames.append(buf, kFirstPiece);
    // A bad block throws inside append, and read_segment passes no empty input here, so an empty
    // buffer means that not even one frame is whole.
    if (buf.empty()) unreadable(name, "its first LZ4 block is cut short");
    Segment s;
    const Prepared p = prepare(name, buf, lists, s);
    if (!p.layout) return s;
    FlightSink sink(*p.layout, s);
    // Lives outside the loop so that the newest values and the cycle count carry over from piece
    // to piece.
    CycleState state;
    std::size_t base = 0;  // the plain file's byte at buf[0]
    std::size_t pos = p.at;
    for (;;) {
        const CyclesEnd end = read_cycles(*p.layout, std::span<const unsigned char>(buf).subspan(pos), p.big_endian,
                                          sink, state);
        // A cut short cycle is the file's true end only when no whole frame is left; otherwise
        // just the piece has run out. An end mark or damage stops the reading at once.
        if (end.how != CyclesEnd::How::cut_short || frames.done()) {
            note_end(name, end, base + pos + end.at, notes);
            return s;
        }
        // The cycle cut short at the piece's end goes on in the next.
        const std::size_t keep = pos + end.at;
        buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(keep));
        base += keep;
        pos = 0;
        // The target counts the bytes kept, so it lies above the present size and, as frames are
        // left, at least one more is added.
        frames.append(buf, buf.size() + kPiece);
    }
}

}  // namespace

Segment read_segment(std::string_view name, std::span<const unsigned char> bytes, SensorLists& lists,
                     miscli::Notes& notes) {
    // Whatever does not begin with the label is taken as compressed; empty input goes the plain
    // way.
    if (!bytes.empty() && !starts_as_segment(bytes)) return read_compressed(name, bytes, lists, notes);
    Segment s;
    const Prepared p = prepare(name, bytes, lists, s);
    if (!p.layout) return s;
    FlightSink sink(*p.layout, s);
    const CyclesEnd end = read_cycles(*p.layout, bytes.subspan(p.at), p.big_endian, sink);
    // end.at counts from the first cycle, so p.at is added to give the byte in the file.
    note_end(name, end, p.at + end.at, notes);
    return s;
}

bool segment_head(std::span<const unsigned char> bytes, std::vector<unsigned char>& head) {
    if (starts_as_segment(bytes)) {
        head.assign(bytes.begin(), bytes.end());
        return true;
    }
    // The first 4096 plain bytes at most, from the first frame alone. The label test that follows
    // turns down other data that happens to decompress; head may then hold bytes although the
    // result is false.
    head = inflate_head(bytes, 4096);
    return starts_as_segment(head);
}

}  // namespace track::slocum
