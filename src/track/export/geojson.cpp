#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "miscli/atomic_file.h"
#include "miscli/utf8_text.h"
#include "track/export/cells.h"
#include "track/export/dive_export.h"
#include "track/report/flag_wording.h"

namespace track {

namespace {

// The document is put together here, member by member in a fixed order
// (type, geometry, properties, the properties in the table's column
// order), so that each number is written as the cells write numbers: the
// shortest text of the value (track::number_text), which a JSON library's
// own formatting of doubles does not promise. Strings are escaped by the
// JSON library.
void put_string(std::string& out, std::string_view s) { out += nlohmann::json(miscli::valid_utf8(s)).dump(); }

// A real number: the shortest text of the cell's number, and ".0" after
// a whole one ("6.0", not "6"), so that a reader that tells whole numbers
// from real ones (Python's json, GDAL's field types) reads a real column
// as real whatever its values; the whole columns (dive, flag) stay whole.
void put_real(std::string& out, const Real& x) {
    const std::string text = number_text(x);
    out += text;
    if (text.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
}

void put_cell(std::string& out, const CellValue& v) {
    struct Visit {
        std::string& out;
        void operator()(std::monostate) const { out += "null"; }
        void operator()(long long n) const { out += std::to_string(n); }
        void operator()(const Real& x) const { put_real(out, x); }
        void operator()(const std::string& s) const { put_string(out, s); }
    };
    std::visit(Visit{out}, v);
}

// A position of a line: its longitude and latitude, each a fix's own
// value (whole) or a computed one (to kDegreeDecimals).
struct LinePoint {
    Real lon, lat;
};

void put_point(std::string& out, const LinePoint& p) {
    out += '[';
    put_real(out, p.lon);
    out += ',';
    put_real(out, p.lat);
    out += ']';
}

// A line from a to b (longitudes -180..180) as RFC 7946 asks: a
// LineString, or where the short way between them crosses 180 degrees a
// MultiLineString of two, cut at +-180 (the latitude there in proportion).
// An end on 180 itself is taken on the other end's side.
void put_line(std::string& out, LinePoint a, LinePoint b) {
    const auto on_side_of = [](Real& lon, double other) {
        if (std::abs(lon.value) == 180.0 && other != 0.0) lon.value = std::copysign(180.0, other);
    };
    on_side_of(a.lon, b.lon.value);
    on_side_of(b.lon, a.lon.value);
    const double span = b.lon.value - a.lon.value;
    if (std::abs(span) <= 180.0) {
        out += R"({"type":"LineString","coordinates":[)";
        put_point(out, a);
        out += ',';
        put_point(out, b);
        out += "]}";
        return;
    }
    // Eastward across 180 when a is east of 0 and b west of it, else westward.
    const double edge = a.lon.value > 0.0 ? 180.0 : -180.0;
    const double b_beyond = b.lon.value + 2.0 * edge;
    const double share = (edge - a.lon.value) / (b_beyond - a.lon.value);
    const Real lat{a.lat.value + share * (b.lat.value - a.lat.value), kDegreeDecimals};
    out += R"({"type":"MultiLineString","coordinates":[[)";
    put_point(out, a);
    out += ',';
    put_point(out, {Real{edge, std::nullopt}, lat});
    out += "],[";
    put_point(out, {Real{-edge, std::nullopt}, lat});
    out += ',';
    put_point(out, b);
    out += "]]}";
}

void put_member(std::string& out, std::string_view name, const CellValue& v) {
    put_string(out, name);
    out += ':';
    put_cell(out, v);
}

// The table's columns in its order.
void put_row_properties(std::string& out, const DiveRow& r) {
    const RowCells cells = row_cells(r);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) out += ',';
        put_member(out, kColumns[c], cells[c]);
    }
    // A run with a route: its columns after the table's.
    if (!r.progress) return;
    const TargetCells more = target_cells(r);
    for (std::size_t c = 0; c < more.size(); ++c) {
        out += ',';
        put_member(out, kTargetColumns[c], more[c]);
    }
}

// What the flags say (flag_wording.h), null where they say nothing.
CellValue note(const DiveRow& r) {
    std::string text = flag_wording(r);
    if (text.empty()) return std::monostate{};
    return text;
}

LinePoint fix(double lon, double lat) { return {Real{lon, std::nullopt}, Real{lat, std::nullopt}}; }

void put_track_feature(std::string& out, const DiveRow& r) {
    // A drawn segment has both fixes.
    out += R"({"type":"Feature","geometry":)";
    put_line(out, fix(*r.start_lon, *r.start_lat), fix(*r.end_lon, *r.end_lat));
    out += R"(,"properties":{)";
    put_row_properties(out, r);
    out += "}}";
}

// The current as a line from the dive's position at the map's scale, with
// its values and what its flags say.
void put_current_feature(std::string& out, const DiveRow& r) {
    const auto computed = [](GeoPoint p) {
        return LinePoint{Real{p.lon, kDegreeDecimals}, Real{p.lat, kDegreeDecimals}};
    };
    out += R"({"type":"Feature","geometry":)";
    put_line(out, computed(*r.current_base), computed(*r.current_tip));
    out += R"(,"properties":{"kind":"current",)";
    const RowCells cells = row_cells(r);
    for (const std::size_t c : {column("dive"), column("current_east_cm_s"), column("current_north_cm_s"),
                                column("current_speed_cm_s"), column("current_towards_deg"), column("flag"),
                                column("current")}) {
        put_member(out, kColumns[c], cells[c]);
        out += ',';
    }
    put_member(out, "note", note(r));
    out += "}}";
}

// The newest position: the end fix of the last dive the map drew, with
// all of the dive's values.
void put_position_feature(std::string& out, const DiveRow& r) {
    out += R"({"type":"Feature","geometry":{"type":"Point","coordinates":)";
    put_point(out, fix(*r.end_lon, *r.end_lat));
    out += R"(},"properties":{"kind":"position",)";
    put_row_properties(out, r);
    out += ',';
    put_member(out, "note", note(r));
    out += "}}";
}

// A target as a point: its name, its radius, the target after it and
// whether the glider steers for it after the last dive.
void put_target_feature(std::string& out, const Route& route, std::size_t i, bool active) {
    const Target& t = route.targets[i];
    out += R"({"type":"Feature","geometry":{"type":"Point","coordinates":)";
    put_point(out, fix(t.lon, t.lat));
    out += R"(},"properties":{"kind":"target",)";
    put_member(out, "name", t.name);
    out += ',';
    put_member(out, "radius_m", Real{t.radius_m, std::nullopt});
    out += ',';
    put_member(out, "goto", route.targets[t.next].name);
    out += R"(,"active":)";
    out += active ? "true" : "false";
    out += "}}";
}

// A leg of the route, from a target to its goto.
void put_route_feature(std::string& out, const Target& from, const Target& to) {
    out += R"({"type":"Feature","geometry":)";
    put_line(out, fix(from.lon, from.lat), fix(to.lon, to.lat));
    out += R"(,"properties":{"kind":"route",)";
    put_member(out, "from", from.name);
    out += ',';
    put_member(out, "to", to.name);
    out += "}}";
}

}  // namespace

void write_geojson(const std::string& path, std::span<const DiveRow> rows, const Route* route) {
    miscli::AtomicFile file(path);
    // RFC 7946: WGS 84 longitude and latitude, so no "crs" member.
    std::string text = R"({"type":"FeatureCollection","features":[)";
    bool first = true;
    const auto next = [&] {
        if (!first) text += ',';
        first = false;
    };
    const DiveRow* newest = nullptr;
    for (const DiveRow& r : rows) {
        if (!r.segment_drawn) continue;
        next();
        put_track_feature(text, r);
        newest = &r;
    }
    for (const DiveRow& r : rows) {
        if (!r.current_base) continue;
        next();
        put_current_feature(text, r);
    }
    if (newest) {
        next();
        put_position_feature(text, *newest);
    }
    if (route) {
        const std::size_t active = active_target(*route, rows);
        for (std::size_t i = 0; i < route->targets.size(); ++i) {
            next();
            put_target_feature(text, *route, i, i == active);
        }
        for (const Target& t : route->targets) {
            if (&route->targets[t.next] == &t) continue;
            next();
            put_route_feature(text, t, route->targets[t.next]);
        }
    }
    text += "]}\n";
    file.write(text.data(), text.size());
    file.commit();
}

}  // namespace track
