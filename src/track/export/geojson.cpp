#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>

#include "miscli/atomic_file.h"
#include "miscli/utf8_text.h"
#include "track/export/cells.h"
#include "track/export/dive_export.h"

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

// [longitude,latitude]: the table's own values.
void put_position(std::string& out, double lon, double lat) {
    out += '[';
    put_real(out, Real{lon, std::nullopt});
    out += ',';
    put_real(out, Real{lat, std::nullopt});
    out += ']';
}

void put_feature(std::string& out, const DiveRow& r) {
    // A drawn segment has both fixes.
    out += R"({"type":"Feature","geometry":{"type":"LineString","coordinates":[)";
    put_position(out, *r.start_lon, *r.start_lat);
    out += ',';
    put_position(out, *r.end_lon, *r.end_lat);
    out += R"(]},"properties":{)";
    const RowCells cells = row_cells(r);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) out += ',';
        put_string(out, kColumns[c]);
        out += ':';
        put_cell(out, cells[c]);
    }
    out += "}}";
}

}  // namespace

void write_geojson(const std::string& path, std::span<const DiveRow> rows) {
    miscli::AtomicFile file(path);
    // RFC 7946: WGS 84 longitude and latitude, so no "crs" member.
    std::string text = R"({"type":"FeatureCollection","features":[)";
    bool first = true;
    for (const DiveRow& r : rows) {
        if (!r.segment_drawn) continue;
        if (!first) text += ',';
        first = false;
        put_feature(text, r);
    }
    text += "]}\n";
    file.write(text.data(), text.size());
    file.commit();
}

}  // namespace track
