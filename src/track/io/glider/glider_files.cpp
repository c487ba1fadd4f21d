#include "track/io/glider/glider_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "miscli/error.h"
#include "track/io/glider/og1_mission.h"
#include "track/io/netcdf/cf_decode.h"

namespace track::glider {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A profile longer than this is not a profile: refusing it keeps a damaged
// or hostile file from walking through billions of fill values.
constexpr std::size_t kMaxSamples = 1000000;

[[noreturn]] void fail(const nc::File& f, const std::string& reason) {
    throw miscli::Error(miscli::Failure::unreadable, f.name(), reason);
}

int need(const nc::File& f, const char* name) {
    const int id = f.var(name);
    if (id < 0) fail(f, std::string("no variable ") + name);
    return id;
}

std::size_t count_of(const std::vector<std::size_t>& shape) {
    std::size_t n = 1;
    for (std::size_t len : shape) {
        if (len != 0 && n > std::numeric_limits<std::size_t>::max() / len)
            return std::numeric_limits<std::size_t>::max();
        n *= len;
    }
    return n;
}

// The first value of a numeric variable with at least one, decoded (NaN
// for no data).
double first_value(const nc::File& f, int id, const char* name) {
    const std::size_t rank = f.shape(id).size();
    const std::vector<std::size_t> start(rank, 0), count(rank, 1);
    double x = kNaN;
    f.read(id, start, count, &x, name);
    return nc::cf_decode(f, id).value(x);
}

// The one value of a scalar (or one-element) numeric variable, decoded.
double single(const nc::File& f, int id, const char* name) {
    const std::size_t n = count_of(f.shape(id));
    if (n != 1) fail(f, std::string(name) + " holds " + std::to_string(n) + " values, not one");
    return first_value(f, id, name);
}

// A quality flag 0..9, or 0 (no QC performed) when there is none to read.
int qc_value(const nc::File& f, const char* name) {
    const int id = f.var(name);
    if (id < 0) return 0;
    const auto shape = f.shape(id);
    if (count_of(shape) == 0) return 0;
    const nc::VarInfo info = f.var_info(id);
    if (info.chars() || info.strings()) {
        const std::string text = f.text_at(id, std::vector<std::size_t>(shape.size(), 0), name);
        const char c = text.empty() ? '0' : text[0];
        return c >= '0' && c <= '9' ? c - '0' : 0;
    }
    const double x = first_value(f, id, name);
    return x >= 0.0 && x <= 9.0 ? static_cast<int>(x) : 0;
}

bool qc_bad(int qc) { return qc == 3 || qc == 4; }

bool lat_ok(double lat) { return std::isfinite(lat) && lat >= -90.0 && lat <= 90.0; }
bool lon_ok(double lon) { return std::isfinite(lon) && lon >= -360.0 && lon <= 360.0; }

// The first `want` values of a one-dimensional variable of at least that
// many, decoded.
std::vector<double> leading(const nc::File& f, const char* name, std::size_t want) {
    const int id = need(f, name);
    const auto shape = f.shape(id);
    if (shape.size() != 1 || shape[0] < want)
        fail(f, std::string(name) + " does not hold " + std::to_string(want) + " values");
    std::vector<double> out(want);
    const std::size_t start = 0;
    f.read(id, {&start, 1}, {&want, 1}, out.data(), name);
    nc::cf_decode(f, id).apply(out);
    return out;
}

// The digits at the end of a name's stem (p6640042.nc gives 42 from 0042).
std::optional<long long> number_from_name(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    const std::string_view stem = file_name.substr(0, dot);
    if (stem.size() < 4) return std::nullopt;
    long long n = 0;
    for (char c : stem.substr(stem.size() - 4)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

bool seaglider_name(std::string_view n) {
    if (n.size() != 11 || n[0] != 'p' || n.substr(8) != ".nc") return false;
    return std::all_of(n.begin() + 1, n.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
}

Kind kind_of(const nc::File& f, std::string_view file_name) {
    if (og1_file(f)) return Kind::Og1;
    const auto format = f.text_att(nc::kGlobal, "format_version");
    if ((format && format->rfind("IOOS_Glider_NetCDF", 0) == 0) || f.var("time_uv") >= 0)
        return Kind::Ngdac;
    if (f.var("log_gps_time") >= 0 || f.num_att1(nc::kGlobal, "dive_number") ||
        seaglider_name(file_name))
        return Kind::Seaglider;
    return Kind::Other;
}

SeagliderDive read_seaglider(const nc::File& f, std::string_view file_name) {
    SeagliderDive d;
    if (const auto att = f.num_att1(nc::kGlobal, "dive_number")) {
        if (!(*att >= -1.0e9 && *att <= 1.0e9) || *att != std::floor(*att))
            fail(f, "dive_number is not a whole number");
        d.number = static_cast<long long>(*att);
    } else if (const auto n = number_from_name(file_name)) {
        d.number = *n;
    } else {
        fail(f, "no dive_number and no dive number at the end of the file name");
    }

    // Fixes: 0 the surfacing before, 1 the start of this dive, 2 its end.
    const auto t = leading(f, "log_gps_time", 3);
    const auto lat = leading(f, "log_gps_lat", 3);
    const auto lon = leading(f, "log_gps_lon", 3);
    const auto fix = [&](std::size_t i) {
        Fix x;
        x.t = day_of_year(t[i]);
        if (x.t != kMissingTime) x.seconds = t[i];
        if (lat_ok(lat[i]) && lon_ok(lon[i])) {
            x.lat = static_cast<float>(lat[i]);
            x.lon = static_cast<float>(lon[i]);
        }
        return x;
    };
    d.start = fix(1);
    d.end = fix(2);

    d.current.u = current_cm_s(single(f, need(f, "depth_avg_curr_east"), "depth_avg_curr_east"));
    d.current.v = current_cm_s(single(f, need(f, "depth_avg_curr_north"), "depth_avg_curr_north"));
    d.current.bad = qc_bad(qc_value(f, "depth_avg_curr_qc"));
    return d;
}

namespace {

// One-dimensional sample variables of a profile, read a block at a time.
class Samples {
public:
    Samples(const nc::File& f, const char* name, std::size_t n, bool required)
        : f_(f), name_(name) {
        id_ = required ? need(f, name) : f.var(name);
        if (id_ < 0) return;
        const auto shape = f.shape(id_);
        if (shape.size() != 1 || shape[0] != n) {
            if (required) fail(f, std::string(name) + " does not run along time");
            id_ = -1;  // a quality array of another shape says nothing here
            return;
        }
        decode_ = nc::cf_decode(f, id_);
    }
    bool there() const { return id_ >= 0; }
    void read(std::size_t start, std::size_t count, double* out) const {
        f_.read(id_, {&start, 1}, {&count, 1}, out, name_);
        decode_.apply({out, count});
    }

private:
    const nc::File& f_;
    const char* name_;
    int id_ = -1;
    nc::CfDecode decode_;
};

constexpr std::size_t kBlock = 1024;

// A quality flag that rules a sample out: bad but correctable, bad, missing.
bool qc_rejects(double qc) { return qc == 3.0 || qc == 4.0 || qc == 9.0; }

struct Block {
    std::array<double, kBlock> t, lat, lon, tq, latq, lonq;
};

// The positions of a profile's samples and their quality flags.
class Positions {
public:
    Positions(const nc::File& f, std::size_t n)
        : time_(f, "time", n, true), lat_(f, "lat", n, true), lon_(f, "lon", n, true),
          time_qc_(f, "time_qc", n, false), lat_qc_(f, "lat_qc", n, false), lon_qc_(f, "lon_qc", n, false) {}

    // Samples start..start+count-1 into the first count places of b; a
    // flag that is not there reads as 0 (no QC performed).
    void load(Block& b, std::size_t start, std::size_t count) const {
        time_.read(start, count, b.t.data());
        lat_.read(start, count, b.lat.data());
        lon_.read(start, count, b.lon.data());
        b.tq.fill(0.0);
        b.latq.fill(0.0);
        b.lonq.fill(0.0);
        if (time_qc_.there()) time_qc_.read(start, count, b.tq.data());
        if (lat_qc_.there()) lat_qc_.read(start, count, b.latq.data());
        if (lon_qc_.there()) lon_qc_.read(start, count, b.lonq.data());
    }

private:
    Samples time_, lat_, lon_, time_qc_, lat_qc_, lon_qc_;
};

bool valid_fix(const Block& b, std::size_t i) {
    return day_of_year(b.t[i]) != kMissingTime && lat_ok(b.lat[i]) && lon_ok(b.lon[i]) && !qc_rejects(b.tq[i]) &&
           !qc_rejects(b.latq[i]) && !qc_rejects(b.lonq[i]);
}

Fix fix_at(const Block& b, std::size_t i) {
    // valid_fix has checked the time: it has a day of the year.
    return Fix{day_of_year(b.t[i]), static_cast<float>(b.lon[i]), static_cast<float>(b.lat[i]), b.t[i]};
}

// The first and last valid fix of n samples (forward to the first, then
// backward to the last) into p; the seconds of the first, NaN when none.
double scan_fixes(const Positions& pos, std::size_t n, Profile& p) {
    auto b = std::make_unique<Block>();
    double first_time = kNaN;
    for (std::size_t s = 0; s < n && !p.has_fix; s += kBlock) {
        const std::size_t c = std::min(kBlock, n - s);
        pos.load(*b, s, c);
        for (std::size_t i = 0; i < c; ++i) {
            if (valid_fix(*b, i)) {
                p.has_fix = true;
                p.first = fix_at(*b, i);
                first_time = b->t[i];
                break;
            }
        }
    }
    for (std::size_t e = n; e > 0 && p.has_fix;) {
        const std::size_t c = std::min(kBlock, e);
        e -= c;
        pos.load(*b, e, c);
        for (std::size_t i = c; i-- > 0;) {
            if (valid_fix(*b, i)) {
                p.last = fix_at(*b, i);
                return first_time;
            }
        }
    }
    return first_time;
}

}  // namespace

Profile read_ngdac(const nc::File& f) {
    Profile p;
    const int time_id = need(f, "time");
    const auto shape = f.shape(time_id);
    if (shape.size() != 1) fail(f, "time is not a list of times");
    const std::size_t n = shape[0];
    if (n > kMaxSamples)
        fail(f, "time holds " + std::to_string(n) + " samples, more than a profile has");
    const double first_time = scan_fixes(Positions(f, n), n, p);

    p.time_uv = single(f, need(f, "time_uv"), "time_uv");
    p.order = std::isfinite(first_time) ? first_time : p.time_uv;
    const double u = single(f, need(f, "u"), "u");
    const double v = single(f, need(f, "v"), "v");
    p.current.u = current_cm_s(u);
    p.current.v = current_cm_s(v);
    p.current.bad = qc_bad(qc_value(f, "u_qc")) || qc_bad(qc_value(f, "v_qc"));
    return p;
}

}  // namespace track::glider
