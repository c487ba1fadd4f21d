/*
 * Chooses which variable of a netCDF file is the depth grid and gathers what is needed to read it.
 * Two-dimensional numeric variables whose dimensions have a longitude and a latitude coordinate
 * variable become candidates, which are ranked by name and tried in turn. A try loads and checks
 * both axes, then settles the sign and decoding; if it fails with miscli::Error, the next
 * candidate gets its chance. Names and attribute texts are compared in lower case without outer
 * blanks, so the word lists here must be written that way.
 */
#include "track/io/ncgrid/nc_grid.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "miscli/error.h"
#include "track/io/ncgrid/grid_axis.h"

namespace track::nc {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Attribute texts often carry blanks around the word.
    const auto b = out.find_first_not_of(' ');
    // A text of blanks alone becomes empty, which coord_kind treats like absent units.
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
// These units do not tell longitude from latitude, so the variable's name has to decide.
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

// While a candidate is being tried, find_grid catches this and moves on; it ends the search only
// when there are no candidates or all have failed.
[[noreturn]] void no_grid(const File& f, const std::string& why) {
    throw miscli::Error(miscli::Failure::no_grid, f.name(), why);
}

// The coordinate variable of dimension dimid (a 1-D variable of the same
// name over it), or -1.
int coord_var(const File& f, int dimid, std::string& name) {
    // Set even when -1 is returned. A variable that shares the dimension's name but is not
    // one-dimensional over it does not count as its coordinate.
    name = f.dim_name(dimid);
    const int v = f.var(name.c_str());
    if (v < 0) return -1;
    const VarInfo info = f.var_info(v);
    if (info.dims.size() != 1 || info.dims[0] != dimid || !info.numeric()) return -1;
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
    const int nvars = f.var_count();
    std::vector<Candidate> out;
    for (int v = 0; v < nvars; ++v) {
        const VarInfo info = f.var_info(v);
        // A variable using one dimension twice is passed over, since that dimension cannot be both
        // longitude and latitude.
        if (info.dims.size() != 2 || !info.numeric() || info.dims[0] == info.dims[1]) continue;
        const std::vector<int>& dims = info.dims;
        CoordKind kind[2] = {CoordKind::none, CoordKind::none};
        int cv[2] = {-1, -1};
        std::string cname[2];
        for (int k = 0; k < 2; ++k) {
            cv[k] = coord_var(f, dims[k], cname[k]);
            // The kinds not yet found stay none, so the variable is dropped below.
            if (cv[k] < 0) break;
            kind[k] = coord_kind(cname[k], f.text_att(cv[k], "standard_name"), f.text_att(cv[k], "units"));
        }
        const bool lat_first = kind[0] == CoordKind::latitude && kind[1] == CoordKind::longitude;
        const bool lon_first = kind[0] == CoordKind::longitude && kind[1] == CoordKind::latitude;
        if (!lat_first && !lon_first) continue;
        // Index of the longitude dimension, which makes 1 - lo the latitude: for (lat, lon) lo is
        // 1, so cv[1] is the longitude variable and cv[0] the latitude one.
        const int lo = lat_first ? 1 : 0;
        out.push_back({v, info.name, lat_first, cv[lo], cv[1 - lo], cname[lo], cname[1 - lo]});
    }
    return out;
}

// The values of a coordinate variable, or the reason it cannot serve.
std::vector<double> read_axis(const File& f, int varid, const std::string& var, const std::string& axis,
                              const char* plural) {
    const auto shape = f.shape(varid);
    const std::size_t n = shape.empty() ? 0 : shape.front();
    // Spacings are later found by dividing by n - 1, so a single value cannot serve. A scalar,
    // having no shape, counts as 0.
    if (n < 2)
        no_grid(f, var + " has " + std::to_string(n) + " " + plural + " (at least 2 are needed)");
    // Checked before the vector is allocated, so the length a file claims cannot ask for more than
    // 4194304 doubles, 32 MiB.
    if (n > kMaxAxis)
        no_grid(f, var + " has " + std::to_string(n) + " " + plural + " (at most " + std::to_string(kMaxAxis) +
                       " are taken)");
    std::vector<double> c(n);
    f.read_all(varid, c, axis);
    if (const auto fault = axis_fault(c)) no_grid(f, "the " + std::string(plural) + " of " + var + " (" + axis + ") " + *fault);
    return c;
}

// Rank in kUsualNames, lower being better: "elevation" gives 0, "Topo" 2, and a name not listed 5,
// the size of the list.
std::size_t preference(const std::string& name) {
    const auto it = std::find(kUsualNames.begin(), kUsualNames.end(), lower(name));
    return static_cast<std::size_t>(it - kUsualNames.begin());
}

}  // namespace

// Each source decides only if its text is recognised; otherwise the next is asked. A variable "x"
// is a longitude with units "degrees" or none, but with units "km" it is none, as the name is then
// not consulted.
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

// An unknown text in positive or standard_name falls through to the next test. Standard names must
// match whole, while name and long_name need only contain the hint: without attributes
// "bathymetry" gives 1 and "elevation" gives -1.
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

Decode decode_of(const File& f, int varid, int sign) {
    Decode d;
    // Assigns only the base part of d; the sign is a member of Decode itself and is set
    // separately.
    static_cast<CfDecode&>(d) = cf_decode(f, varid);
    d.sign = sign;
    return d;
}

GridVar find_grid(const File& f) {
    const auto all = candidates(f);
    if (all.empty()) no_grid(f, "no 2-D variable over longitude and latitude coordinates");

    // The usual names first, then the file's order; the first that reads
    // as a grid is taken, and when none does, the first one's fault is told.
    std::vector<std::size_t> order(all.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Must be stable, so that equal ranks keep the file's order: "mask", "z", "Depth" rank 5, 1, 3
    // and are tried as z, Depth, mask.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return preference(all[a].name) < preference(all[b].name); });
    std::optional<miscli::Error> first_fault;
    for (std::size_t k : order) {
        const Candidate& c = all[k];
        try {
            // Made anew for each candidate, so axes loaded before a fault never reach the next
            // try.
            GridVar g;
            g.varid = c.varid;
            g.name = c.name;
            g.lat_first = c.lat_first;
            g.lon = read_axis(f, c.lon_var, c.name, c.lon_name, "longitudes");
            g.lat = read_axis(f, c.lat_var, c.name, c.lat_name, "latitudes");
            g.decode = decode_of(f, c.varid,
                                 depth_sign(c.name, f.text_att(c.varid, "positive"),
                                            f.text_att(c.varid, "standard_name"), f.text_att(c.varid, "long_name")));
            // Lists the other candidates in file order, including those that were tried first and
            // failed.
            for (const Candidate& o : all)
                if (o.varid != c.varid) g.others.push_back(o.name);
            return g;
        } catch (const miscli::Error& e) {
            // Keeps the fault of the best-ranked candidate, the one the user most likely meant.
            // Exceptions of other types are not caught and end the search at once.
            if (!first_fault) first_fault = e;
        }
    }
    // Holds a value here, because there is at least one candidate and each pass of the loop either
    // returned or recorded a fault.
    throw *first_fault;
}

std::string grid_title(const File& f) {
    std::string t = f.text_att(kGlobal, "title").value_or("");
    // A title of blanks alone counts as none.
    if (t.find_first_not_of(' ') == std::string::npos) t = f.name();
    // Replaces byte for byte, so the length is unchanged; bytes from 0x80 up, as in UTF-8 text,
    // are kept.
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return t;
}

}  // namespace track::nc
