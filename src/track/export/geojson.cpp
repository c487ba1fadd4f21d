#include <nlohmann/json.hpp>

#include <string>
#include <variant>

#include "miscli/atomic_file.h"
#include "track/export/cells.h"
#include "track/export/dive_export.h"

namespace track {

namespace {

// Members in the order they are set: type, geometry, properties, and the
// properties in the table's column order.
using json = nlohmann::ordered_json;

json cell_json(const CellValue& v) {
    struct Visit {
        json operator()(std::monostate) const { return nullptr; }
        json operator()(long long n) const { return n; }
        json operator()(const Real& x) const { return rounded(x.value, x.decimals); }
        json operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visit{}, v);
}

json position(double lon, double lat) {
    return json::array({rounded(lon, kDegreeDecimals), rounded(lat, kDegreeDecimals)});
}

json feature(const DiveRow& r) {
    json properties = json::object();
    const auto cells = row_cells(r);
    for (std::size_t c = 0; c < cells.size(); ++c) properties[std::string(kColumns[c])] = cell_json(cells[c]);
    // A drawn segment has both fixes.
    return {
        {"type", "Feature"},
        {"geometry",
         {{"type", "LineString"},
          {"coordinates", json::array({position(*r.start_lon, *r.start_lat), position(*r.end_lon, *r.end_lat)})}}},
        {"properties", std::move(properties)},
    };
}

}  // namespace

void write_geojson(const std::string& path, std::span<const DiveRow> rows) {
    miscli::AtomicFile file(path);
    json features = json::array();
    for (const DiveRow& r : rows)
        if (r.segment_drawn) features.push_back(feature(r));
    // RFC 7946: WGS 84 longitude and latitude, so no "crs" member.
    const json collection = {{"type", "FeatureCollection"}, {"features", std::move(features)}};
    const std::string text = collection.dump() + '\n';
    file.write(text.data(), text.size());
    file.commit();
}

}  // namespace track
