#include "track/io/glider/glider_mission.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

#include "miscli/error.h"
#include "track/io/netcdf/nc_file.h"
#include "track/io/glider/og1_mission.h"
#include "track/isolate/child.h"

namespace track::glider {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void over_capacity(std::string_view source) {
    throw miscli::Error(miscli::Failure::capacity, std::string(source), std::to_string(MXPR) + " dives");
}

void set_entry(DiveTable& t, std::size_t e, const Fix& a, const Fix& b, const Current& c) {
    t.t1[e] = a.t;
    t.lon1[e] = a.lon;
    t.lat1[e] = a.lat;
    t.t2[e] = b.t;
    t.start_time[e] = a.seconds;
    t.end_time[e] = b.seconds;
    t.lon2[e] = b.lon;
    t.lat2[e] = b.lat;
    t.u[e] = c.u;
    t.v[e] = c.v;
    // The science file's meaning: 0 usable (a missing current with flag 0
    // is filled from its neighbours), anything else not.
    t.flag[e] = c.bad ? kFlagMissing : kFlagUsable;
}

bool ends_with_nc(const std::string& name) {
    if (name.size() < 3) return false;
    const std::string tail = name.substr(name.size() - 3);
    return tail == ".nc" || tail == ".NC" || tail == ".Nc" || tail == ".nC";
}

// One file's contribution, whatever its kind: a plain record, and an OG1
// file's dives.
struct Record {
    Kind kind = Kind::Other;
    SeagliderDive dive;
    Profile profile;
    std::uint32_t og1_dives = 0;
};

struct Contribution {
    Record r;
    std::vector<Og1Dive> og1;
};

// Processor time for an OG1 file in the reader process: a deployment's
// file holds millions of measurements.
double og1_seconds(std::size_t rows) { return kFileSeconds + 2.0e-6 * static_cast<double>(rows); }

Contribution read_one(const nc::File& f, std::string_view file_name, miscli::Notes& notes, bool in_reader = false) {
    Contribution c;
    c.r.kind = kind_of(f, file_name);
    if (c.r.kind == Kind::Seaglider) c.r.dive = read_seaglider(f, file_name);
    if (c.r.kind == Kind::Ngdac) c.r.profile = read_ngdac(f);
    if (c.r.kind == Kind::Og1) {
        if (in_reader) isolate::child_budget(isolate::Budget::of_cpu(og1_seconds(og1_rows(f))));
        Og1Mission m = read_og1(f);
        if (m.dives.size() > static_cast<std::size_t>(MXPR)) over_capacity(f.name());
        if (!m.has_currents) notes.push_back(miscli::Note::no_currents(f.name()));
        c.og1 = std::move(m.dives);
        c.r.og1_dives = static_cast<std::uint32_t>(c.og1.size());
    }
    return c;
}

// In the reader process: the file named by the request (its path, a NUL,
// its name in messages), its contribution sent back as plain copies of
// the records (the reader is this very program).
isolate::Send read_request(const std::string& request, miscli::Notes& notes) {
    const std::size_t nul = request.find('\0');
    const std::string path = request.substr(0, nul);
    // Once per reader process: the libraries' settings and HDF5's set-up.
    nc::initialize();
    auto c = std::make_shared<Contribution>(
        read_one(nc::File::open_not_classic(path), std::string_view(request).substr(nul + 1), notes, true));
    return [c](int fd) {
        return miscli::write_all(fd, &c->r, sizeof c->r) == 0 &&
               (c->og1.empty() || miscli::write_all(fd, c->og1.data(), c->og1.size() * sizeof(Og1Dive)) == 0);
    };
}

const isolate::Job kReadJob{read_request, nc::kReadBy};

std::string request_for(const std::string& path, std::string_view file_name) {
    return path + '\0' + std::string(file_name);
}

// The reader's reply: a Contribution as it was in the reader.
isolate::Receive into(Contribution& c) {
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_copyable_v<Og1Dive>);
    return [&c](isolate::Reply& reply) {
        if (!reply.read(&c.r, sizeof c.r) || c.r.og1_dives > static_cast<std::uint32_t>(MXPR)) return false;
        c.og1.resize(c.r.og1_dives);
        return c.og1.empty() || reply.read(c.og1.data(), c.og1.size() * sizeof(Og1Dive));
    };
}

// A file on disk, opened once. A classic file is read here, through that
// descriptor (its header is checked before the library may open it); any
// other goes to the HDF5 library, which can crash or loop for ever on a
// damaged file, so the reader process reads it.
Contribution read_path(nc::OpenedFile file, std::string_view file_name, miscli::Notes& notes, double seconds) {
    if (file.classic()) return read_one(nc::File::open(std::move(file)), file_name, notes);
    const std::string path = file.path;
    file = {};
    Contribution c;
    for (miscli::Note& n :
         isolate::call(path, isolate::Budget::of_cpu(seconds), kReadJob, request_for(path, file_name), into(c)))
        notes.push_back(std::move(n));
    return c;
}

// A classic file of a folder, read as the folder is listed: what it gave,
// or what it threw, to be taken in the files' order.
struct ReadHere {
    Contribution r;
    miscli::Notes notes;
    std::exception_ptr failure;

    const Contribution& get() const {
        if (failure) std::rethrow_exception(failure);
        return r;
    }
};

ReadHere read_here(nc::OpenedFile file, std::string_view file_name) {
    ReadHere h;
    try {
        h.r = read_one(nc::File::open(std::move(file)), file_name, h.notes);
    } catch (...) {
        h.failure = std::current_exception();
    }
    return h;
}

// The folder's files that may hold the mission, in name order.
std::vector<std::string> folder_names(const std::string& folder) {
    std::error_code ec;
    std::vector<std::string> names;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code ec2;
        std::string name = it->path().filename().string();
        // Hidden files, such as the "._" companions some copying tools
        // leave beside each file, are no part of the mission.
        if (it->is_regular_file(ec2) && name.front() != '.') names.push_back(std::move(name));
    }
    if (ec) throw miscli::Error(miscli::Failure::unreadable, folder, ec.message());
    std::sort(names.begin(), names.end());
    return names;
}

// A single file: one dive (an OG1 file: its mission), and every failure is
// the end.
void fill_one(Contribution c, const std::string& name, DiveTable& t) {
    if (c.r.kind == Kind::Seaglider) {
        // The one file is the whole mission: what would skip it ends the run.
        fill_dives({NamedDive{name, c.r.dive}}, name, t, [](const miscli::Error& e) { throw e; });
    } else if (c.r.kind == Kind::Ngdac) {
        fill_segments({c.r.profile}, name, t);
    } else if (c.r.kind == Kind::Og1) {
        std::vector<std::vector<Og1Dive>> one;
        one.push_back(std::move(c.og1));
        fill_og1(std::move(one), name, t);
    } else {
        throw miscli::Error(miscli::Failure::unreadable, name,
                            "neither a Seaglider dive file, an IOOS glider profile file nor an OG1 file");
    }
}

// At most this many runs of absent dives are listed; the rest are counted.
constexpr std::size_t kListedRuns = 10;

}  // namespace

std::optional<miscli::Note> absent_dives(std::span<const long long> numbers, const std::string& folder) {
    std::vector<bool> present;
    for (const long long number : numbers) {
        if (number < 1 || number > MXPR) continue;
        const auto n = static_cast<std::size_t>(number);
        if (present.size() <= n) present.resize(n + 1, false);
        present[n] = true;
    }
    std::string text;
    std::size_t runs = 0, count = 0, unlisted = 0;
    for (std::size_t n = 1; n < present.size(); ++n) {
        if (present[n]) continue;
        std::size_t last = n;
        while (last + 1 < present.size() && !present[last + 1]) ++last;
        count += last - n + 1;
        if (runs++ < kListedRuns) {
            if (!text.empty()) text += ", ";
            text += std::to_string(n);
            if (last > n) text += "-" + std::to_string(last);
        } else {
            unlisted += last - n + 1;
        }
        n = last;
    }
    if (count == 0) return std::nullopt;
    if (unlisted > 0) text += " and " + std::to_string(unlisted) + " more";
    return miscli::Note::dives_absent(folder, text, static_cast<int>(count));
}

void fill_dives(std::vector<NamedDive> dives, std::string_view source, DiveTable& t, const Report& report) {
    reset_dives(t);
    t.head_int = 0;
    t.ndive = 0;
    for (const auto& d : dives)
        if (d.dive.number > MXPR) over_capacity(source);
    std::stable_sort(dives.begin(), dives.end(), [](const NamedDive& a, const NamedDive& b) {
        return a.dive.number < b.dive.number;
    });
    const NamedDive* previous = nullptr;
    for (const auto& d : dives) {
        if (d.dive.number < 1) {
            report(miscli::Error(miscli::Failure::unreadable, d.name,
                                 "dive number " + std::to_string(d.dive.number) + " is below 1"));
            continue;
        }
        if (previous && previous->dive.number == d.dive.number) {
            report(miscli::Error(miscli::Failure::unreadable, d.name,
                                 "dive " + std::to_string(d.dive.number) + " is also in " + previous->name));
            continue;
        }
        previous = &d;
        const auto e = static_cast<std::size_t>(d.dive.number - 1);
        set_entry(t, e, d.dive.start, d.dive.end, d.dive.current);
        t.ndive = static_cast<int>(d.dive.number);
    }
}

void fill_segments(std::vector<Profile> profiles, std::string_view source, DiveTable& t) {
    reset_dives(t);
    t.head_int = 0;
    t.ndive = 0;
    // Time order; a profile without any time goes last, in the order given.
    std::stable_sort(profiles.begin(), profiles.end(), [](const Profile& a, const Profile& b) {
        if (std::isnan(a.order)) return false;
        if (std::isnan(b.order)) return true;
        return a.order < b.order;
    });
    std::size_t i = 0;
    int dive = 0;
    while (i < profiles.size()) {
        std::size_t j = i + 1;
        const double uv = profiles[i].time_uv;
        while (j < profiles.size() && std::isfinite(uv) && profiles[j].time_uv == uv) ++j;
        if (++dive > MXPR) over_capacity(source);

        // The current of the segment: the first profile that holds both
        // components; bad when any profile's quality control says so.
        Current c;
        bool any_bad = false;
        bool have = false;
        for (std::size_t k = i; k < j; ++k) {
            const Current& pk = profiles[k].current;
            any_bad = any_bad || pk.bad;
            if (!have && !vel_missing(pk.u) && !vel_missing(pk.v)) {
                c = pk;
                have = true;
            }
        }
        c.bad = any_bad;
        const Fix start = profiles[i].has_fix ? profiles[i].first : Fix{};
        const Fix end = profiles[j - 1].has_fix ? profiles[j - 1].last : Fix{};
        set_entry(t, static_cast<std::size_t>(dive - 1), start, end, c);
        i = j;
    }
    t.ndive = dive;
}

void fill_og1(std::vector<std::vector<Og1Dive>> missions, std::string_view source, DiveTable& t) {
    reset_dives(t);
    t.head_int = 0;
    t.ndive = 0;
    // One file keeps the glider's dive numbers where it gives them; the
    // dives of several files follow one another, by their first times.
    const bool own_numbers = missions.size() == 1 && !missions[0].empty() &&
                             std::all_of(missions[0].begin(), missions[0].end(),
                                         [](const Og1Dive& d) { return d.number >= 1; });
    const auto first_time = [](const std::vector<Og1Dive>& m) {
        for (const Og1Dive& d : m)
            if (!std::isnan(d.start.seconds)) return d.start.seconds;
        return HUGE_VAL;
    };
    std::stable_sort(missions.begin(), missions.end(),
                     [&](const auto& a, const auto& b) { return first_time(a) < first_time(b); });
    std::vector<bool> taken(MXPR, false);
    long long next = 0;
    for (const auto& m : missions) {
        for (const Og1Dive& d : m) {
            const long long number = own_numbers ? d.number : next + 1;
            if (number > MXPR) over_capacity(source);
            // A dive number met again later in the file is the same dive:
            // its first rows are kept.
            const auto e = static_cast<std::size_t>(number - 1);
            if (taken[e]) continue;
            taken[e] = true;
            set_entry(t, e, d.start, d.end, d.current);
            next = std::max(next, number);
        }
    }
    t.ndive = static_cast<int>(next);
}

void read_folder(const std::string& folder, DiveTable& t, miscli::Notes& notes, double file_seconds) {
    // The netCDF files, each opened once as the folder is listed: a classic
    // one read here there and then (its outcome taken in order below), any
    // other by the reader process, whose requests all go out first: it
    // reads on while this process reads the classic files and takes each
    // reply.
    struct File {
        std::string name, path;
        std::optional<ReadHere> here;
    };
    std::vector<File> files;
    isolate::Pipeline reader(isolate::Budget::of_cpu(file_seconds), kReadJob);
    for (auto& name : folder_names(folder)) {
        std::string path = (fs::path(folder) / name).string();
        nc::OpenedFile opened = nc::OpenedFile::open(path);
        if (!ends_with_nc(name) && !opened.netcdf()) continue;
        std::optional<ReadHere> here;
        if (opened.classic())
            here = read_here(std::move(opened), name);
        else
            reader.send(path, request_for(path, name));
        files.push_back({std::move(name), std::move(path), std::move(here)});
    }
    std::vector<NamedDive> dives;
    std::vector<Profile> profiles;
    std::vector<std::vector<Og1Dive>> og1;
    std::size_t og1_dives = 0;
    for (auto& f : files) {
        try {
            Contribution c;
            if (f.here) {
                for (miscli::Note& n : f.here->notes) notes.push_back(std::move(n));
                c = f.here->get();
            } else {
                for (miscli::Note& n : reader.receive(into(c))) notes.push_back(std::move(n));
            }
            if (c.r.kind == Kind::Seaglider) dives.push_back({f.path, c.r.dive});
            if (c.r.kind == Kind::Ngdac) profiles.push_back(c.r.profile);
            if (c.r.kind == Kind::Og1) {
                og1_dives += c.og1.size();
                og1.push_back(std::move(c.og1));
            }
        } catch (const miscli::Error& e) {
            // Only a file's own fault is passed over; a failure of the
            // system ends the run.
            if (!e.file_fault()) throw;
            notes.push_back(miscli::Note::skipped(e));
        }
    }
    // A folder holds one kind; a few files of another kind are left out.
    if (!og1.empty() && og1_dives >= dives.size() && og1_dives >= profiles.size()) {
        fill_og1(std::move(og1), folder, t);
    } else if (!dives.empty() && dives.size() >= profiles.size()) {
        std::vector<long long> numbers;
        for (const NamedDive& d : dives) numbers.push_back(d.dive.number);
        std::optional<miscli::Note> absent = absent_dives(numbers, folder);
        fill_dives(std::move(dives), folder, t,
                   [&notes](const miscli::Error& e) { notes.push_back(miscli::Note::skipped(e)); });
        if (absent) notes.push_back(std::move(*absent));
    } else if (!profiles.empty()) {
        fill_segments(std::move(profiles), folder, t);
    } else {
        throw miscli::Error(miscli::Failure::no_mission, folder);
    }
}

void read_file(const std::string& path, DiveTable& t, double file_seconds) {
    miscli::Notes notes;
    read_file(nc::OpenedFile::open(path), t, notes, file_seconds);
}

void read_file(nc::OpenedFile file, DiveTable& t, miscli::Notes& notes, double file_seconds) {
    const std::string path = file.path;
    fill_one(read_path(std::move(file), fs::path(path).filename().string(), notes, file_seconds), path, t);
}

void read_memory(std::string_view name, std::span<const unsigned char> bytes, DiveTable& t) {
    const nc::File f = nc::File::open_memory(name, bytes);
    miscli::Notes notes;
    fill_one(read_one(f, name, notes), f.name(), t);
}

}  // namespace track::glider
