#include "track/export/cells.h"

#include <cmath>
#include <optional>

#include "miscli/number_text.h"
#include "miscli/utf8_text.h"

namespace track {

namespace {

// Decimals of each kind of computed number: distances to the metre,
// speeds to a hundredth of a cm/s (the files give a tenth or better),
// directions to a tenth of a degree.
constexpr int kKmDecimals = 3;
constexpr int kSpeedDecimals = 2;
constexpr int kDirectionDecimals = 1;

CellValue real(const std::optional<double>& v, std::optional<int> decimals) {
    if (!v || !std::isfinite(*v)) return std::monostate{};
    return Real{*v, decimals};
}

// A value of the table, written whole.
CellValue table_value(const std::optional<double>& v) { return real(v, std::nullopt); }

CellValue time(const std::optional<double>& seconds) {
    if (!seconds) return std::monostate{};
    std::string iso = iso_utc(*seconds);
    if (iso.empty()) return std::monostate{};
    return iso;
}

CellValue text(std::string_view s) {
    if (s.empty()) return std::monostate{};
    return miscli::valid_utf8(s);
}

// The decimals of a current's components: none for the file's own
// (measured), a computed speed's for one the program filled or smoothed.
std::optional<int> current_decimals(CurrentKind kind) {
    if (kind == CurrentKind::filled || kind == CurrentKind::smoothed) return kSpeedDecimals;
    return std::nullopt;
}

}  // namespace

RowCells row_cells(const DiveRow& r) {
    return {
        static_cast<long long>(r.dive),
        time(r.start_time),
        time(r.end_time),
        table_value(r.start_day),
        table_value(r.end_day),
        table_value(r.start_lat),
        table_value(r.start_lon),
        table_value(r.end_lat),
        table_value(r.end_lon),
        real(r.distance_km, kKmDecimals),
        real(r.speed_over_ground_cm_s, kSpeedDecimals),
        real(r.current_east_cm_s, current_decimals(r.current)),
        real(r.current_north_cm_s, current_decimals(r.current)),
        real(r.current_speed_cm_s, kSpeedDecimals),
        real(r.current_towards_deg, kDirectionDecimals),
        static_cast<long long>(r.flag),
        text(current_kind_name(r.current)),
    };
}

TargetCells target_cells(const DiveRow& r) {
    if (!r.progress) return {};
    const TargetProgress& p = *r.progress;
    return {
        text(r.target),
        real(p.distance_km, kKmDecimals),
        real(p.bearing_deg, kDirectionDecimals),
        real(p.made_good_cm_s, kSpeedDecimals),
        real(p.route_left_km, kKmDecimals),
        text(arrival_text(p.arrival)),
        text(headway_word(p.headway)),
    };
}

bool has_targets(std::span<const DiveRow> rows) {
    for (const DiveRow& r : rows)
        if (r.progress) return true;
    return false;
}

double cell_number(const Real& x) { return x.decimals ? miscli::rounded(x.value, *x.decimals) : x.value; }

std::string real_text(const Real& x) {
    return x.decimals ? miscli::column_text(x.value, *x.decimals) : miscli::number_text(x.value);
}

std::string number_text(const Real& x) { return miscli::number_text(cell_number(x)); }

std::string cell_text(const CellValue& v) {
    struct Visit {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(long long n) const { return std::to_string(n); }
        std::string operator()(const Real& x) const { return real_text(x); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visit{}, v);
}

}  // namespace track
