#include "track/io/slocum/slocum_mission.h"

#include "miscli/strutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "miscli/error.h"
#include "track/model/epoch_days.h"

namespace track::slocum {

namespace {

namespace fs = std::filesystem;

// Enough of a file's start for its header, and for the first frame of a
// compressed file (at most 2 + 65535 bytes).
constexpr std::size_t kHeadBytes = 4096;
constexpr std::size_t kFrameHead = 2 + 65535;

// The glider's order of a segment: within a group (one mission) by
// segment number; groups by their fields.
struct Order {
    std::string group;
    long long first = 0, second = 0, third = 0;  // the group's place
    long long segment = 0;
};

std::optional<long long> digits(std::string_view s) {
    long long v = 0;
    if (s.empty() || s.size() > 12) return std::nullopt;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

// "01600001": mission 160, segment 1.
std::optional<Order> order_8x3(std::string_view s) {
    if (s.size() != 8) return std::nullopt;
    const auto mission = digits(s.substr(0, 4)), segment = digits(s.substr(4));
    if (!mission || !segment) return std::nullopt;
    return Order{"8x3 " + std::string(s.substr(0, 4)), *mission, 0, 0, *segment};
}

// "unit_345-2023-316-0-12": glider, year, day, mission, segment.
std::optional<Order> order_long(std::string_view s) {
    std::string_view fields[4];
    for (int i = 3; i >= 0; --i) {
        const std::size_t dash = s.rfind('-');
        if (dash == std::string_view::npos) return std::nullopt;
        fields[i] = s.substr(dash + 1);
        s = s.substr(0, dash);
    }
    const auto year = digits(fields[0]), day = digits(fields[1]), mission = digits(fields[2]),
               segment = digits(fields[3]);
    if (s.empty() || !year || !day || !mission || !segment) return std::nullopt;
    return Order{std::string(s) + " " + std::to_string(*year) + " " + std::to_string(*day) + " " +
                     std::to_string(*mission),
                 *year, *day, *mission, *segment};
}

std::string_view stem_of(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    return dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

// Which of the twins of one segment is read: the fullest file first, a
// plain one before its compressed twin.
int rank_of(std::string_view extension, bool compressed) {
    const std::string e = lower(extension);
    int rank = 3;
    if (e == "dbd" || e == "dcd") rank = 0;
    else if (e == "mbd" || e == "mcd") rank = 1;
    else if (e == "sbd" || e == "scd") rank = 2;
    return rank * 2 + (compressed ? 1 : 0);
}

// A file of the folder as listed: its first bytes said it is a segment file.
struct Listed {
    std::string name, path;
    bool compressed = false;
    std::optional<Header> header;  // none: its header did not read from its start
    bool science = false;
    std::optional<Order> by_8x3, by_long;
    int rank = 0;
};

// The first bytes of a regular file; empty when it cannot be read.
std::vector<unsigned char> head_of(const std::string& path, std::size_t n) {
    std::vector<unsigned char> head;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return head;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        head.resize(std::min<std::uint64_t>(n, static_cast<std::uint64_t>(st.st_size)));
        const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
        head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        // A compressed file's first frame may be longer than the head.
        if (head.size() >= 2 && head.size() == n) {
            const std::size_t frame = 2 + (static_cast<std::size_t>(head[0]) << 8 | head[1]);
            if (frame > n && static_cast<std::uint64_t>(st.st_size) >= frame) {
                head.resize(frame);
                const ssize_t more = ::pread(fd, head.data(), frame, 0);
                head.resize(more > 0 ? static_cast<std::size_t>(more) : 0);
            }
        }
    }
    ::close(fd);
    return head;
}

// Fills what listing tells of a segment file from its plain head.
void describe(Listed& f, std::span<const unsigned char> plain_head) {
    try {
        f.header = read_header(f.name, plain_head);
    } catch (const miscli::Error&) {
        // Read whole later, where its fault is said.
    }
    const std::string_view ext =
        f.name.rfind('.') == std::string::npos ? std::string_view{} : std::string_view(f.name).substr(f.name.rfind('.') + 1);
    if (f.header) {
        f.science = science_file(*f.header, f.name);
        f.by_8x3 = order_8x3(f.header->the8x3_filename);
        f.by_long = order_long(f.header->full_filename);
        f.rank = rank_of(f.header->filename_extension.empty() ? ext : std::string_view(f.header->filename_extension),
                         f.compressed);
    } else {
        f.science = science_extension(ext);
        f.rank = rank_of(ext, f.compressed);
    }
    const std::string_view stem = stem_of(f.name);
    if (!f.by_8x3) f.by_8x3 = order_8x3(stem);
    if (!f.by_long) f.by_long = order_long(stem);
}

struct Listing {
    std::vector<Listed> segments;
    std::size_t others = 0;  // files of the other kind
};

Listing list_folder(const std::string& folder, const OtherKind& other) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code ec2;
        std::string name = it->path().filename().string();
        if (it->is_regular_file(ec2) && name.front() != '.') names.push_back(std::move(name));
    }
    if (ec) throw miscli::Error(miscli::Failure::unreadable, folder, ec.message());
    std::sort(names.begin(), names.end());
    Listing l;
    std::vector<unsigned char> plain;
    for (std::string& name : names) {
        const std::string path = (fs::path(folder) / name).string();
        // A name ending ".nc" is a glider's netCDF file: it is not opened
        // here, so that the netCDF reader's one open is the only one.
        if (name.size() > 3 && name[name.size() - 3] == '.' && miscli::ucase(name[name.size() - 2]) == 'N' &&
            miscli::ucase(name.back()) == 'C') {
            ++l.others;
            continue;
        }
        const std::vector<unsigned char> head = head_of(path, kHeadBytes);
        if (segment_head(head, plain)) {
            Listed f;
            f.name = std::move(name);
            f.path = path;
            f.compressed = !starts_as_segment(head);
            describe(f, plain);
            l.segments.push_back(std::move(f));
        } else if (other && other(head)) {
            ++l.others;
        }
    }
    return l;
}

// A segment's dive: from the last fix before the longest stretch without
// one (at least kMinDiveSeconds) to the first fix after it; the fix before
// may be the previous file's last, when this file's cycles begin within
// that stretch (a file opened as the dive starts); else the stretch lies
// between the files, at the surface.
struct Ends {
    const GpsFix* start = nullptr;
    const GpsFix* end = nullptr;
};

Ends ends_of(const Segment& s, const GpsFix* before) {
    std::vector<const GpsFix*> fixes;
    if (before) fixes.push_back(before);
    for (const GpsFix& f : s.fixes) fixes.push_back(&f);
    double longest = kMinDiveSeconds;
    Ends e;
    bool gap = false;
    for (std::size_t i = 0; i + 1 < fixes.size(); ++i) {
        const double d = fixes[i + 1]->time - fixes[i]->time;
        if (i == 0 && before && !(s.first_time < fixes[1]->time)) continue;
        if (d >= longest) {
            longest = d;
            e = {fixes[i], fixes[i + 1]};
            gap = true;
        }
    }
    if (gap) return e;
    // No dive between fixes: the file's fixes are all of one surfacing,
    // the one after the dive when they lie in the later half of the file.
    if (s.fixes.empty()) return {before, nullptr};
    const double middle = 0.5 * (s.first_time + s.last_time);
    if (s.fixes.front().time >= middle) return {before, &s.fixes.front()};
    return {&s.fixes.back(), nullptr};
}

void set_dive(DiveTable& t, std::size_t e, const Segment& s, const GpsFix* before) {
    const Ends ends = ends_of(s, before);
    const auto put = [](const GpsFix* f, float& day, float& lon, float& lat, double& seconds) {
        if (!f) return;
        day = day_of_year(f->time);
        if (day != kMissingTime) seconds = f->time;
        lon = static_cast<float>(f->lon);
        lat = static_cast<float>(f->lat);
    };
    put(ends.start, t.t1[e], t.lon1[e], t.lat1[e], t.start_time[e]);
    put(ends.end, t.t2[e], t.lon2[e], t.lat2[e], t.end_time[e]);
    // The current the glider worked out at the surfacing after the dive.
    t.flag[e] = kFlagUsable;
    if (!ends.end) return;
    for (const WaterVelocity& w : s.currents) {
        if (w.time >= ends.end->time) {
            t.u[e] = current_cm_s(w.vx);
            t.v[e] = current_cm_s(w.vy);
            return;
        }
    }
}

[[noreturn]] void over_capacity(std::string_view source) {
    throw miscli::Error(miscli::Failure::capacity, std::string(source), std::to_string(MXPR) + " dives");
}

// The flight files in the glider's order with their dive numbers: twins
// of one segment give one dive; a segment missing within a mission leaves
// its dive empty.
struct Numbered {
    const Listed* file;
    long long dive;
};

std::vector<Numbered> number_flight_files(const std::vector<Listed>& files) {
    std::vector<const Listed*> flight;
    for (const Listed& f : files)
        if (!f.science) flight.push_back(&f);
    const bool all_8x3 = std::all_of(flight.begin(), flight.end(), [](const Listed* f) { return f->by_8x3.has_value(); });
    const bool all_long =
        !all_8x3 && std::all_of(flight.begin(), flight.end(), [](const Listed* f) { return f->by_long.has_value(); });
    const auto order = [&](const Listed* f) -> const Order* {
        if (all_8x3) return &*f->by_8x3;
        if (all_long) return &*f->by_long;
        return nullptr;
    };
    const auto key = [&](const Listed* f) {
        const Order* o = order(f);
        return o ? std::make_tuple(o->first, o->second, o->third, o->segment, std::string(), f->rank)
                 : std::make_tuple(0LL, 0LL, 0LL, 0LL, std::string(stem_of(f->name)), f->rank);
    };
    std::stable_sort(flight.begin(), flight.end(), [&](const Listed* a, const Listed* b) { return key(a) < key(b); });
    std::vector<Numbered> out;
    long long dive = 0;
    const Listed* previous = nullptr;
    for (const Listed* f : flight) {
        if (previous) {
            auto a = key(previous), b = key(f);
            std::get<5>(a) = std::get<5>(b) = 0;
            if (a == b) continue;  // a twin of the segment just taken
        }
        const Order* o = order(f);
        const Order* p = previous ? order(previous) : nullptr;
        if (o && p && o->group == p->group && o->segment > p->segment + 1)
            dive += o->segment - p->segment;
        else
            ++dive;
        if (dive > MXPR) return out.push_back({f, dive}), out;
        out.push_back({f, dive});
        previous = f;
    }
    return out;
}

SensorLists lists_for(const std::string& folder, const Options& options) {
    std::vector<std::string> places;
    if (!options.sensor_cache.empty()) places.push_back(options.sensor_cache);
    places.push_back((fs::path(folder) / "cache").string());
    places.push_back(folder);
    return SensorLists(std::move(places));
}

Segment read_path(const std::string& path, SensorLists& lists, miscli::Notes& notes, std::vector<unsigned char>& bytes) {
    read_whole(path, bytes);
    return read_segment(path, bytes, lists, notes);
}

void one_dive(const Segment& s, DiveTable& t) {
    reset_dives(t);
    t.head_int = 0;
    t.ndive = 1;
    set_dive(t, 0, s, nullptr);
}

}  // namespace

bool is_segment_file(const std::string& path) {
    // Only a regular file is looked into: a pipe or a device would be
    // opened (and waited on, or read from) a second time here.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::vector<unsigned char> plain;
    return segment_head(head_of(path, kHeadBytes), plain);
}

void read_file(const std::string& path, DiveTable& t, miscli::Notes& notes, const Options& options) {
    const fs::path folder = fs::path(path).parent_path();
    SensorLists lists = lists_for(folder.empty() ? std::string(".") : folder.string(), options);
    std::vector<unsigned char> bytes;
    const Segment s = read_path(path, lists, notes, bytes);
    if (s.science) throw miscli::Error(miscli::Failure::slocum_science_only, path);
    one_dive(s, t);
}

void read_memory(std::string_view name, std::span<const unsigned char> bytes, SensorLists& lists, DiveTable& t,
                 miscli::Notes& notes) {
    const Segment s = read_segment(name, bytes, lists, notes);
    if (s.science) throw miscli::Error(miscli::Failure::slocum_science_only, std::string(name));
    one_dive(s, t);
}

bool read_folder(const std::string& folder, DiveTable& t, miscli::Notes& notes, const Options& options,
                 const OtherKind& other) {
    const Listing listing = list_folder(folder, other);
    if (listing.segments.empty() || listing.segments.size() < listing.others) return false;
    const std::vector<Numbered> dives = number_flight_files(listing.segments);
    if (dives.empty()) throw miscli::Error(miscli::Failure::slocum_science_only, folder);
    if (dives.back().dive > MXPR) over_capacity(folder);

    // The files that carry their sensor lists first, so that a factored
    // file finds its list there when no cache file holds it.
    SensorLists lists = lists_for(folder, options);
    std::vector<std::optional<Segment>> read(dives.size());
    std::vector<miscli::Notes> file_notes(dives.size());
    struct Missing {
        std::string first;
        long others = 0;
    };
    std::map<std::string, Missing> missing;  // by crc, in the order met
    std::vector<std::string> missing_order;
    std::vector<unsigned char> bytes;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < dives.size(); ++i) {
            const Listed& f = *dives[i].file;
            const bool factored = f.header && f.header->factored;
            if ((pass == 0) == factored) continue;
            try {
                read[i] = read_path(f.path, lists, file_notes[i], bytes);
            } catch (const miscli::Error& e) {
                if (e.failure() == miscli::Failure::slocum_no_sensor_list) {
                    auto [it, fresh] = missing.emplace(e.reason(), Missing{f.path});
                    if (fresh) missing_order.push_back(e.reason());
                    else ++it->second.others;
                    continue;
                }
                if (!e.file_fault()) throw;
                file_notes[i].push_back(miscli::Note::skipped(e));
            }
        }
    }
    for (miscli::Notes& n : file_notes)
        for (miscli::Note& note : n) notes.push_back(std::move(note));
    for (const std::string& crc : missing_order) {
        const Missing& m = missing[crc];
        const std::string subject =
            m.first + (m.others == 0 ? "" : " and " + std::to_string(m.others) + (m.others == 1 ? " other file" : " other files"));
        notes.push_back(miscli::Note::skipped(
            miscli::Error(miscli::Failure::slocum_no_sensor_list, subject, crc, lists.places())));
    }

    reset_dives(t);
    t.head_int = 0;
    t.ndive = static_cast<int>(dives.back().dive);
    const GpsFix* before = nullptr;
    for (std::size_t i = 0; i < dives.size(); ++i) {
        if (!read[i]) continue;
        set_dive(t, static_cast<std::size_t>(dives[i].dive - 1), *read[i], before);
        if (!read[i]->fixes.empty()) before = &read[i]->fixes.back();
    }
    return true;
}

}  // namespace track::slocum
