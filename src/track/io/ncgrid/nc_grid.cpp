#include "track/io/ncgrid/nc_grid.h"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>

#include "miscli/error.h"
#include "track/io/ncgrid/grid_axis.h"

namespace track::nc {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Attribute texts often carry blanks around the word.
    const auto b = out.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return out.substr(b, out.find_last_not_of(' ') - b + 1);
}

template <std::size_t N>
bool one_of(const std::string& s, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), s) != words.end();
}

constexpr std::array<std::string_view, 6> kEastUnits{"degrees_east", "degree_east", "degrees_e",
                                                     "degree_e",     "degreese",    "degreee"};
constexpr std::array<std::string_view, 6> kNorthUnits{"degrees_north", "degree_north", "degrees_n",
                                                      "degree_n",      "degreesn",     "degreen"};
constexpr std::array<std::string_view, 3> kPlainDegrees{"degrees", "degree", "deg"};
constexpr std::array<std::string_view, 5> kLonNames{"lon", "longitude", "x", "long", "lons"};
constexpr std::array<std::string_view, 4> kLatNames{"lat", "latitude", "y", "lats"};

constexpr std::array<std::string_view, 8> kHeightStandard{
    "height_above_mean_sea_level", "surface_altitude",      "altitude",
    "height_above_reference_ellipsoid", "height_above_geoid", "height",
    "bedrock_altitude",            "ground_level_altitude"};
constexpr std::array<std::string_view, 5> kDepthStandard{
    "sea_floor_depth_below_sea_surface", "sea_floor_depth_below_geoid", "sea_floor_depth_below_mean_sea_level",
    "sea_floor_depth_below_reference_ellipsoid", "depth"};

// The names preferred when several variables qualify, in this order.
constexpr std::array<std::string_view, 5> kUsualNames{"elevation", "z", "topo", "depth", "bathymetry"};

[[noreturn]] void no_grid(const File& f, const std::string& why) {
    throw miscli::Error(miscli::Failure::no_grid, f.name(), why);
}

bool numeric(nc_type t) { return t >= NC_BYTE && t <= NC_UINT64 && t != NC_CHAR; }

// The coordinate variable of dimension dimid (a 1-D variable of the same
// name over it), or -1.
int coord_var(const File& f, int dimid, std::string& name) {
    char buf[NC_MAX_NAME + 1] = {};
    if (nc_inq_dimname(f.id(), dimid, buf) != NC_NOERR) return -1;
    name = buf;
    const int v = f.var(buf);
    if (v < 0) return -1;
    int nd = 0, d = -1;
    nc_type t = NC_NAT;
    if (nc_inq_varndims(f.id(), v, &nd) != NC_NOERR || nd != 1) return -1;
    if (nc_inq_vardimid(f.id(), v, &d) != NC_NOERR || d != dimid) return -1;
    if (nc_inq_vartype(f.id(), v, &t) != NC_NOERR || !numeric(t)) return -1;
    return v;
}

struct Candidate {
    int varid;
    std::string name;
    bool lat_first;
    int lon_var, lat_var;
    std::string lon_name, lat_name;
};

std::vector<Candidate> candidates(const File& f) {
    int nvars = 0;
    f.check(nc_inq_nvars(f.id(), &nvars), "its variables");
    std::vector<Candidate> out;
    for (int v = 0; v < nvars; ++v) {
        int nd = 0;
        nc_type t = NC_NAT;
        if (nc_inq_varndims(f.id(), v, &nd) != NC_NOERR || nd != 2) continue;
        if (nc_inq_vartype(f.id(), v, &t) != NC_NOERR || !numeric(t)) continue;
        int dims[2] = {-1, -1};
        if (nc_inq_vardimid(f.id(), v, dims) != NC_NOERR || dims[0] == dims[1]) continue;
        CoordKind kind[2] = {CoordKind::none, CoordKind::none};
        int cv[2] = {-1, -1};
        std::string cname[2];
        for (int k = 0; k < 2; ++k) {
            cv[k] = coord_var(f, dims[k], cname[k]);
            if (cv[k] < 0) break;
            kind[k] = coord_kind(cname[k], f.text_att(cv[k], "standard_name"), f.text_att(cv[k], "units"));
        }
        const bool lat_first = kind[0] == CoordKind::latitude && kind[1] == CoordKind::longitude;
        const bool lon_first = kind[0] == CoordKind::longitude && kind[1] == CoordKind::latitude;
        if (!lat_first && !lon_first) continue;
        char name[NC_MAX_NAME + 1] = {};
        if (nc_inq_varname(f.id(), v, name) != NC_NOERR) continue;
        const int lo = lat_first ? 1 : 0;
        out.push_back({v, name, lat_first, cv[lo], cv[1 - lo], cname[lo], cname[1 - lo]});
    }
    return out;
}

// The values of a coordinate variable, or the reason it cannot serve.
std::vector<double> read_axis(const File& f, int varid, const std::string& var, const std::string& axis,
                              const char* plural) {
    const auto shape = f.shape(varid);
    const std::size_t n = shape.empty() ? 0 : shape.front();
    if (n < 2)
        no_grid(f, var + " has " + std::to_string(n) + " " + plural + " (at least 2 are needed)");
    if (n > kMaxAxis)
        no_grid(f, var + " has " + std::to_string(n) + " " + plural + " (at most " + std::to_string(kMaxAxis) +
                       " are taken)");
    std::vector<double> c(n);
    f.check(nc_get_var_double(f.id(), varid, c.data()), axis);
    if (const auto fault = axis_fault(c)) no_grid(f, "the " + std::string(plural) + " of " + var + " (" + axis + ") " + *fault);
    return c;
}

std::size_t preference(const std::string& name) {
    const auto it = std::find(kUsualNames.begin(), kUsualNames.end(), lower(name));
    return static_cast<std::size_t>(it - kUsualNames.begin());
}

std::optional<double> default_fill(nc_type t) {
    switch (t) {
        case NC_SHORT: return NC_FILL_SHORT;
        case NC_INT: return NC_FILL_INT;
        case NC_FLOAT: return static_cast<double>(NC_FILL_FLOAT);
        case NC_DOUBLE: return NC_FILL_DOUBLE;
        case NC_UBYTE: return NC_FILL_UBYTE;
        case NC_USHORT: return NC_FILL_USHORT;
        case NC_UINT: return NC_FILL_UINT;
        case NC_INT64: return static_cast<double>(NC_FILL_INT64);
        case NC_UINT64: return static_cast<double>(NC_FILL_UINT64);
        default: return std::nullopt;  // bytes have no default fill
    }
}

int bits_of(nc_type t) {
    switch (t) {
        case NC_BYTE: return 8;
        case NC_SHORT: return 16;
        case NC_INT: return 32;
        default: return 0;
    }
}

}  // namespace

CoordKind coord_kind(std::string_view name, const std::optional<std::string>& standard_name,
                     const std::optional<std::string>& units) {
    if (standard_name) {
        const std::string sn = lower(*standard_name);
        if (sn == "longitude") return CoordKind::longitude;
        if (sn == "latitude") return CoordKind::latitude;
    }
    if (units) {
        const std::string u = lower(*units);
        if (one_of(u, kEastUnits)) return CoordKind::longitude;
        if (one_of(u, kNorthUnits)) return CoordKind::latitude;
        // Metres, kilometres and the like: a projected grid, not degrees.
        if (!u.empty() && !one_of(u, kPlainDegrees)) return CoordKind::none;
    }
    const std::string n = lower(name);
    if (one_of(n, kLonNames)) return CoordKind::longitude;
    if (one_of(n, kLatNames)) return CoordKind::latitude;
    return CoordKind::none;
}

int depth_sign(std::string_view name, const std::optional<std::string>& positive,
               const std::optional<std::string>& standard_name, const std::optional<std::string>& long_name) {
    if (positive) {
        const std::string p = lower(*positive);
        if (p == "up") return -1;
        if (p == "down") return 1;
    }
    if (standard_name) {
        const std::string sn = lower(*standard_name);
        if (one_of(sn, kHeightStandard)) return -1;
        if (one_of(sn, kDepthStandard)) return 1;
    }
    const std::string n = lower(name);
    if (n.find("depth") != std::string::npos || n.find("bathy") != std::string::npos) return 1;
    if (long_name && lower(*long_name).find("depth") != std::string::npos) return 1;
    return -1;
}

float Decode::depth(double stored) const {
    if (std::isnan(stored)) return 0.0f;
    for (double v : no_data)
        if (stored == v) return 0.0f;
    double v = stored;
    if (unsigned_bits > 0 && v < 0.0) v += std::ldexp(1.0, unsigned_bits);
    if (!valid_unpacked && (v < valid_min || v > valid_max)) return 0.0f;
    if (packed) v = v * scale + offset;
    if (valid_unpacked && (v < valid_min || v > valid_max)) return 0.0f;
    if (!(std::fabs(v) <= static_cast<double>(FLT_MAX))) return 0.0f;  // NaN, infinite or beyond a float
    const float d = static_cast<float>(v);
    return sign < 0 ? -d : d;
}

Decode decode_of(const File& f, int varid, int sign) {
    Decode d;
    d.sign = sign;
    nc_type type = NC_NAT;
    f.check(nc_inq_vartype(f.id(), varid, &type), "the grid's type");
    const auto scale = f.num_att1(varid, "scale_factor");
    const auto offset = f.num_att1(varid, "add_offset");
    d.packed = scale || offset;
    if (scale) d.scale = *scale;
    if (offset) d.offset = *offset;

    if (const auto fill = f.num_att1(varid, "_FillValue")) {
        d.no_data.push_back(*fill);
    } else {
        int no_fill = 0;
        if (nc_inq_var_fill(f.id(), varid, &no_fill, nullptr) == NC_NOERR && !no_fill)
            if (const auto def = default_fill(type)) d.no_data.push_back(*def);
    }
    if (const auto missing = f.num_att(varid, "missing_value"))
        d.no_data.insert(d.no_data.end(), missing->begin(), missing->end());

    // A valid range of another type than the stored values (that of the
    // scale) is in unpacked units.
    const char* range_att = nullptr;
    if (const auto range = f.num_att(varid, "valid_range"); range && range->size() >= 2) {
        d.valid_min = (*range)[0];
        d.valid_max = (*range)[1];
        range_att = "valid_range";
    } else {
        if (const auto lo = f.num_att1(varid, "valid_min")) {
            d.valid_min = *lo;
            range_att = "valid_min";
        }
        if (const auto hi = f.num_att1(varid, "valid_max")) {
            d.valid_max = *hi;
            range_att = "valid_max";
        }
    }
    nc_type range_type = NC_NAT;
    if (range_att && d.packed && nc_inq_atttype(f.id(), varid, range_att, &range_type) == NC_NOERR)
        d.valid_unpacked = range_type != type;

    if (const auto u = f.text_att(varid, "_Unsigned"); u && lower(*u) == "true") d.unsigned_bits = bits_of(type);
    return d;
}

GridVar find_grid(const File& f) {
    const auto all = candidates(f);
    if (all.empty()) no_grid(f, "no 2-D variable over longitude and latitude coordinates");

    // The usual names first, then the file's order; the first that reads
    // as a grid is taken, and when none does, the first one's fault is told.
    std::vector<std::size_t> order(all.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return preference(all[a].name) < preference(all[b].name); });
    std::optional<miscli::Error> first_fault;
    for (std::size_t k : order) {
        const Candidate& c = all[k];
        try {
            GridVar g;
            g.varid = c.varid;
            g.name = c.name;
            g.lat_first = c.lat_first;
            g.lon = read_axis(f, c.lon_var, c.name, c.lon_name, "longitudes");
            g.lat = read_axis(f, c.lat_var, c.name, c.lat_name, "latitudes");
            g.decode = decode_of(f, c.varid,
                                 depth_sign(c.name, f.text_att(c.varid, "positive"),
                                            f.text_att(c.varid, "standard_name"), f.text_att(c.varid, "long_name")));
            for (const Candidate& o : all)
                if (o.varid != c.varid) g.others.push_back(o.name);
            return g;
        } catch (const miscli::Error& e) {
            if (!first_fault) first_fault = e;
        }
    }
    throw *first_fault;
}

std::string grid_title(const File& f) {
    std::string t = f.text_att(NC_GLOBAL, "title").value_or("");
    if (t.find_first_not_of(' ') == std::string::npos) t = f.name();
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return t;
}

}  // namespace track::nc
