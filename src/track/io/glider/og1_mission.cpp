/*
 * Turns the measurement rows of an OG1 netCDF file into dives, each with a start fix, an end fix
 * and a depth-averaged current. Variables are found by name whatever their case, read a block at a
 * time with absent ones given as NaN, and each row is judged to be at the surface or under water.
 * The rows then go in file order to an assembler that remembers the open dive and the fixes of the
 * latest surfacing, so a row's effect depends on those before it. Finishing the assembler closes
 * the last dive and hands over the list.
 */
#include "track/io/glider/og1_mission.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "miscli/error.h"
#include "track/io/netcdf/cf_decode.h"
#include "track/model/epoch_days.h"

namespace track::glider {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The quality flag that rules a value out.
constexpr double kBad = 4.0;
// The phase of rows at the surface.
constexpr double kSurfacing = 3.0;

std::string upper(std::string s) {
    // The cast matters: std::toupper is undefined for a negative char, which a non-ASCII byte can
    // be.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return s;
}

// The file's variables by their names in capitals.
class Names {
public:
    explicit Names(const nc::File& f) {
        const int n = f.var_count();
        // emplace keeps the first id when two names differ only in case.
        for (int id = 0; id < n; ++id) ids_.emplace(upper(f.var_info(id).name), id);
    }
    int id(const std::string& name) const {
        const auto it = ids_.find(name);
        return it == ids_.end() ? -1 : it->second;
    }

private:
    std::map<std::string, int> ids_;
};

// The one dimension of LATITUDE_GPS, when it is N_MEASUREMENTS.
std::optional<int> rows_dim(const nc::File& f, const Names& names) {
    const int id = names.id("LATITUDE_GPS");
    if (id < 0) return std::nullopt;
    const nc::VarInfo info = f.var_info(id);
    // The count is tested first because a scalar has no dims[0] to look at.
    if (info.dims.size() != 1 || upper(f.dim_name(info.dims[0])) != "N_MEASUREMENTS") return std::nullopt;
    return info.dims[0];
}

[[noreturn]] void fail(const nc::File& f, const std::string& reason) {
    throw miscli::Error(miscli::Failure::unreadable, f.name(), reason);
}

// A numeric variable along the rows, read a block at a time and decoded;
// absent (never read) when the file has none of that name along them.
class Column {
public:
    // Holds a reference to the file, which must outlive the column. A variable of the right name
    // but another shape, dimension or a non-numeric type leaves id_ at -1, so it counts as absent.
    Column(const nc::File& f, const Names& names, const std::string& name, int dim) : f_(f), name_(name) {
        const int id = names.id(name);
        if (id < 0) return;
        const nc::VarInfo info = f.var_info(id);
        if (info.dims.size() != 1 || info.dims[0] != dim || !info.numeric()) return;
        id_ = id;
        decode_ = nc::cf_decode(f, id);
    }
    bool there() const { return id_ >= 0; }
    const std::string& name() const { return name_; }
    int id() const { return id_; }
    // Rows start..start+count-1 into out; NaN throughout when absent.
    void read(std::size_t start, std::size_t count, double* out) const {
        if (id_ < 0) {
            std::fill(out, out + count, kNaN);
            return;
        }
        f_.read(id_, {&start, 1}, {&count, 1}, out, name_);
        decode_.apply({out, count});
    }

private:
    const nc::File& f_;
    std::string name_;
    int id_ = -1;
    nc::CfDecode decode_;
};

// The pairs of depth-averaged currents published files use, east first.
constexpr std::array<std::array<const char*, 2>, 6> kCurrentPairs{{
    {"WATERCURRENTS_U", "WATERCURRENTS_V"},
    {"U_DAC", "V_DAC"},
    {"DAC_U", "DAC_V"},
    {"EASTWARD_DAC", "NORTHWARD_DAC"},
    {"DEPTH_AVG_CURR_EAST", "DEPTH_AVG_CURR_NORTH"},
    {"WCUR_X", "WCUR_Y"},
}};

// m/s per unit of a current variable: cm/s where its units say so.
double metres_per_unit(const nc::File& f, int id) {
    // The test is on the start of the text in capitals, so "cm/s" and "cm s-1" both give 0.01 and
    // a value of 25 becomes 0.25 m/s. Missing units are taken as m/s.
    const auto units = f.text_att(id, "units");
    if (!units) return 1.0;
    const std::string u = upper(*units);
    return u.rfind("CM", 0) == 0 ? 0.01 : 1.0;
}

constexpr std::size_t kBlock = 4096;

// The columns a row needs.
struct Columns {
    Column time_gps, lat_gps, lon_gps, time;
    Column time_gps_qc, lat_gps_qc, lon_gps_qc;
    Column dive, profile, phase;
    // The four are set together or not at all, so testing u is enough before using the others. The
    // QC columns may still be absent inside, and then read as NaN.
    std::optional<Column> u, v, u_qc, v_qc;
    double u_scale = 1.0, v_scale = 1.0;

    // DIVE_NUMBER is tried only when no variable is called DIVE_NUM; a DIVE_NUM that does not lie
    // along the rows leaves the dive column absent.
    Columns(const nc::File& f, const Names& n, int dim)
        : time_gps(f, n, "TIME_GPS", dim), lat_gps(f, n, "LATITUDE_GPS", dim), lon_gps(f, n, "LONGITUDE_GPS", dim),
          time(f, n, "TIME", dim), time_gps_qc(f, n, "TIME_GPS_QC", dim), lat_gps_qc(f, n, "LATITUDE_GPS_QC", dim),
          lon_gps_qc(f, n, "LONGITUDE_GPS_QC", dim), dive(f, n, n.id("DIVE_NUM") >= 0 ? "DIVE_NUM" : "DIVE_NUMBER", dim),
          profile(f, n, "PROFILE_NUMBER", dim), phase(f, n, "PHASE", dim) {
        for (const auto& pair : kCurrentPairs) {
            Column east(f, n, pair[0], dim), north(f, n, pair[1], dim);
            // A pair with one half missing is passed over, and the first complete pair in the
            // table's order wins.
            if (!east.there() || !north.there()) continue;
            u_scale = metres_per_unit(f, east.id());
            v_scale = metres_per_unit(f, north.id());
            u.emplace(std::move(east));
            v.emplace(std::move(north));
            u_qc.emplace(f, n, std::string(pair[0]) + "_QC", dim);
            v_qc.emplace(f, n, std::string(pair[1]) + "_QC", dim);
            break;
        }
    }
};

// One block of each column side by side, about 450 kB of doubles, hence kept on the heap by
// read_og1.
struct Block {
    std::array<double, kBlock> tg, lat, lon, t, tq, latq, lonq, dive, profile, phase, u, v, uq, vq;
};

bool lat_ok(double lat) { return std::isfinite(lat) && lat >= -90.0 && lat <= 90.0; }
// The wide range admits both the -180..180 and the 0..360 convention.
bool lon_ok(double lon) { return std::isfinite(lon) && lon >= -360.0 && lon <= 360.0; }

// A dive's number from DIVE_NUM: a whole number from 1; 0 for none.
long long number_of(double x) {
    // The negated range test also catches NaN, and the upper bound keeps the cast in range: 12.0
    // gives 12, while 12.5 and NaN give 0.
    if (!(x >= 1.0 && x <= 1.0e9) || x != std::floor(x)) return 0;
    return static_cast<long long>(x);
}

// The dive being read and the surfacing it ended in.
struct Open {
    Og1Dive dive;
    bool have_end = false;
    bool good_current = false, bad_values = false, bad_seen = false;
    Current bad;
};

// A state machine over the rows. With dive numbers, a change of number under water starts a new
// dive; without them, the first row under water after a surfacing does.
class Assembler {
public:
    explicit Assembler(bool numbered) : numbered_(numbered) {}

    void row(bool surface, long long number, const std::optional<Fix>& fix, double u, double v, bool current_bad) {
        if (surface) {
            if (!in_surface_) {
                in_surface_ = true;
                // Fixes of an earlier surfacing must not become the start of the dive that follows
                // this one.
                last_.clear();
            }
            // A surface row without a number is credited to the open dive; one already numbered
            // for the next dive is not.
            const bool own = open_ && (!numbered_ || number == 0 || number == open_->dive.number);
            if (fix) {
                // The first good fix after coming up ends the dive; later ones of the same
                // surfacing leave it alone.
                if (open_ && !open_->have_end && own) {
                    open_->dive.end = *fix;
                    open_->have_end = true;
                }
                // Overwriting keeps the latest fix for each number, and the running count lets
                // fixes under different numbers be compared by age.
                last_[number] = {fix_count_++, *fix};
            }
            if (own) take_current(u, v, current_bad);
            return;
        }
        const long long key = numbered_ ? number : 0;
        const bool fresh = !open_ || (numbered_ ? key != open_->dive.number : in_surface_);
        if (fresh) {
            close();
            open_.emplace();
            open_->dive.number = key;
            // The last fix of the surfacing before, of this dive or of none.
            const Seen* best = nullptr;
            // The later of the fixes under this number and under none is taken. If a surfacing
            // gives A for dive 7, B without a number and C for dive 8, in that order, dive 8
            // starts at C; A is never considered for it.
            for (long long k : {key, 0LL}) {
                const auto it = last_.find(k);
                if (it != last_.end() && (!best || it->second.order > best->order)) best = &it->second;
            }
            if (best) open_->dive.start = best->fix;
        } else if (in_surface_) {
            // Under water again within the same dive: its end is after this.
            open_->have_end = false;
            // Clearing the end lets the first fix of the next surfacing set it.
            open_->dive.end = Fix{};
        }
        in_surface_ = false;
        take_current(u, v, current_bad);
    }

    // Needed after the last row, since a dive is otherwise stored only when the next one begins.
    // If no good fix followed it, its end stays a default Fix.
    std::vector<Og1Dive> finish() {
        close();
        return std::move(dives_);
    }

private:
    struct Seen {
        long order = 0;
        Fix fix;
    };

    // The first good pair wins for the whole dive, even over a bad one met earlier. The first bad
    // pair is held back for close to use when no good one turns up.
    void take_current(double u, double v, bool current_bad) {
        if (!open_) return;
        Open& o = *open_;
        if (current_bad) o.bad_seen = true;
        if (o.good_current || !std::isfinite(u) || !std::isfinite(v)) return;
        if (!current_bad) {
            o.dive.current = Current{current_cm_s(u), current_cm_s(v), false};
            o.good_current = true;
        } else if (!o.bad_values) {
            o.bad = Current{current_cm_s(u), current_cm_s(v), true};
            o.bad_values = true;
        }
    }

    void close() {
        if (!open_) return;
        Open& o = *open_;
        if (!o.good_current && o.bad_values) o.dive.current = o.bad;
        // A bad flag seen without usable values still marks the dive's current as bad.
        if (!o.good_current && o.bad_seen) o.dive.current.bad = true;
        dives_.push_back(o.dive);
        open_.reset();
    }

    bool numbered_;
    bool in_surface_ = true;
    long fix_count_ = 0;
    std::map<long long, Seen> last_;  // the surfacing's last fix by dive number (0: none)
    std::optional<Open> open_;
    std::vector<Og1Dive> dives_;
};

}  // namespace

bool og1_file(const nc::File& f) { return rows_dim(f, Names(f)).has_value(); }

// Also sizes the processor time allowed to the reader process, so it answers 0 instead of throwing
// when the variable is missing or not one-dimensional.
std::size_t og1_rows(const nc::File& f) {
    const Names names(f);
    const int id = names.id("LATITUDE_GPS");
    if (id < 0) return 0;
    const auto shape = f.shape(id);
    return shape.size() == 1 ? shape[0] : 0;
}

// Dives come back in file order and may repeat a number, or have 0 for none; fill_og1 settles
// both.
Og1Mission read_og1(const nc::File& f) {
    const Names names(f);
    const auto dim = rows_dim(f, names);
    if (!dim) fail(f, "no LATITUDE_GPS along N_MEASUREMENTS");
    const Columns c(f, names, *dim);
    for (const Column* need : {&c.time_gps, &c.lat_gps, &c.lon_gps})
        if (!need->there()) fail(f, "no numeric " + need->name() + " along N_MEASUREMENTS");
    const std::size_t n = og1_rows(f);
    Og1Mission m;
    m.has_currents = c.u.has_value();
    Assembler assemble(c.dive.there());
    auto b = std::make_unique<Block>();
    for (std::size_t s = 0; s < n; s += kBlock) {
        // The last block is shorter: 10000 rows are read as 4096, 4096 and 1808.
        const std::size_t k = std::min(kBlock, n - s);
        c.time_gps.read(s, k, b->tg.data());
        c.lat_gps.read(s, k, b->lat.data());
        c.lon_gps.read(s, k, b->lon.data());
        c.time.read(s, k, b->t.data());
        c.time_gps_qc.read(s, k, b->tq.data());
        c.lat_gps_qc.read(s, k, b->latq.data());
        c.lon_gps_qc.read(s, k, b->lonq.data());
        c.dive.read(s, k, b->dive.data());
        c.profile.read(s, k, b->profile.data());
        c.phase.read(s, k, b->phase.data());
        if (m.has_currents) {
            c.u->read(s, k, b->u.data());
            c.v->read(s, k, b->v.data());
            c.u_qc->read(s, k, b->uq.data());
            c.v_qc->read(s, k, b->vq.data());
        } else {
            // make_unique zeroes the block, and zeros left here would pass for a good current of
            // 0.
            b->u.fill(kNaN);
            b->v.fill(kNaN);
            b->uq.fill(kNaN);
            b->vq.fill(kNaN);
        }
        for (std::size_t i = 0; i < k; ++i) {
            // One finite GPS value is enough to make this a surface row, even if the fix is then
            // rejected.
            const bool fix_row = std::isfinite(b->tg[i]) || std::isfinite(b->lat[i]) || std::isfinite(b->lon[i]);
            const bool surface = fix_row || (c.phase.there() && b->phase[i] == kSurfacing) ||
                                 (c.profile.there() && !c.dive.there() && std::isnan(b->profile[i]));
            std::optional<Fix> fix;
            if (fix_row) {
                // A position without a GPS time borrows the row's TIME.
                const double seconds = std::isfinite(b->tg[i]) ? b->tg[i] : b->t[i];
                // NaN differs from every number, so a missing flag or an absent QC column does not
                // rule the fix out.
                const bool good = b->tq[i] != kBad && b->latq[i] != kBad && b->lonq[i] != kBad;
                if (good && lat_ok(b->lat[i]) && lon_ok(b->lon[i]) && day_of_year(seconds) != kMissingTime)
                    fix = Fix{day_of_year(seconds), static_cast<float>(b->lon[i]), static_cast<float>(b->lat[i]),
                              seconds};
            }
            const bool bad = b->uq[i] == kBad || b->vq[i] == kBad;
            assemble.row(surface, c.dive.there() ? number_of(b->dive[i]) : 0, fix, b->u[i] * c.u_scale,
                         b->v[i] * c.v_scale, bad);
        }
    }
    m.dives = assemble.finish();
    return m;
}

}  // namespace track::glider
