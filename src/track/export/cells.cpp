#include "track/export/cells.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "miscli/number_text.h"

namespace track {

namespace {

// Decimals of each kind of number: days to about a second, distances to
// the metre, speeds to a hundredth of a cm/s (the files give a tenth or
// better), directions to a tenth of a degree.
constexpr int kDayDecimals = 5;
constexpr int kKmDecimals = 3;
constexpr int kSpeedDecimals = 2;
constexpr int kDirectionDecimals = 1;

CellValue real(const std::optional<double>& v, int decimals) {
    if (!v || !std::isfinite(*v)) return std::monostate{};
    return Real{*v, decimals};
}

CellValue time(const std::optional<double>& seconds) {
    if (!seconds) return std::monostate{};
    std::string iso = iso_utc(*seconds);
    if (iso.empty()) return std::monostate{};
    return iso;
}

CellValue text(std::string_view s) {
    if (s.empty()) return std::monostate{};
    return std::string(s);
}

}  // namespace

std::array<CellValue, kColumns.size()> row_cells(const DiveRow& r) {
    return {
        static_cast<long long>(r.dive),
        time(r.start_time),
        time(r.end_time),
        real(r.start_day, kDayDecimals),
        real(r.end_day, kDayDecimals),
        real(r.start_lat, kDegreeDecimals),
        real(r.start_lon, kDegreeDecimals),
        real(r.end_lat, kDegreeDecimals),
        real(r.end_lon, kDegreeDecimals),
        real(r.distance_km, kKmDecimals),
        real(r.speed_over_ground_cm_s, kSpeedDecimals),
        real(r.current_east_cm_s, kSpeedDecimals),
        real(r.current_north_cm_s, kSpeedDecimals),
        real(r.current_speed_cm_s, kSpeedDecimals),
        real(r.current_towards_deg, kDirectionDecimals),
        static_cast<long long>(r.flag),
        text(current_kind_name(r.current)),
    };
}

double rounded(double value, int decimals) {
    // Through the text, so that the number is the one the table shows
    // (the nearest double to it); + 0.0 makes a negative zero positive.
    const std::string s = miscli::fixed_text(value, decimals);
    double out = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return out + 0.0;
}

std::string cell_text(const CellValue& v) {
    struct Visit {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(long long n) const { return std::to_string(n); }
        std::string operator()(const Real& x) const { return miscli::fixed_text(x.value, x.decimals); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visit{}, v);
}

}  // namespace track
