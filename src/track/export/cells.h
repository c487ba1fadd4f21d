// The dive table's columns as every export gives them: their names in
// order, and a row's values as cells (missing, a whole number, a real with
// its fixed decimals, or text) with the one way each is written.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "track/report/dive_rows.h"

namespace track {

// Decimals of a position in degrees: about a tenth of a metre.
inline constexpr int kDegreeDecimals = 6;

struct Real {
    double value;
    int decimals;
};

using CellValue = std::variant<std::monostate, long long, Real, std::string>;

inline constexpr std::array<std::string_view, 17> kColumns{
    "dive",        "start_time", "end_time",  "start_day", "end_day",
    "start_lat",   "start_lon",  "end_lat",   "end_lon",   "distance_km",
    "speed_over_ground_cm_s",    "current_east_cm_s",      "current_north_cm_s",
    "current_speed_cm_s",        "current_towards_deg",    "flag",
    "current",
};

// A row's values, one per column of kColumns in its order.
std::array<CellValue, kColumns.size()> row_cells(const DiveRow& r);

// The number a cell of value with `decimals` decimals shows
// (miscli::fixed_text), as a double (for files that hold numbers).
double rounded(double value, int decimals);

// A cell as text: "" when missing.
std::string cell_text(const CellValue& v);

}  // namespace track
