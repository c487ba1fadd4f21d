// The dive table's columns as every export gives them: their names in
// order, and a row's values as cells (missing, a whole number, a real
// number, or text) with the one way each is written: as text in a table
// or a description, or as a number in a file that holds numbers.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "track/report/dive_rows.h"

namespace track {

// Decimals of a position the program computes (an arrow's tip): about a
// tenth of a metre.
inline constexpr int kDegreeDecimals = 6;

// A real number of a cell. A value of the mission's table as its file
// gave it (a position, a day, a measured current: a float) has no
// decimals of its own: it is written whole, the shortest text that reads
// back as it (a day made from a time comes rounded, dive_rows.h). A value
// the program computes (a distance, a speed, a direction, a filled or
// smoothed current) has the decimals of its column, the precision it is
// given to.
struct Real {
    double value;
    std::optional<int> decimals;
};

using CellValue = std::variant<std::monostate, long long, Real, std::string>;

inline constexpr std::array<std::string_view, 17> kColumns{
    "dive",        "start_time", "end_time",  "start_day", "end_day",
    "start_lat",   "start_lon",  "end_lat",   "end_lon",   "distance_km",
    "speed_over_ground_cm_s",    "current_east_cm_s",      "current_north_cm_s",
    "current_speed_cm_s",        "current_towards_deg",    "flag",
    "current",
};

// The columns a run with a pilot's route adds after kColumns.
inline constexpr std::array<std::string_view, 7> kTargetColumns{
    "target", "target_distance_km", "target_bearing_deg", "made_good_cm_s", "route_left_km", "eta", "progress",
};

// Whether a column of kTargetColumns holds text (a name, a time, a word)
// rather than a number.
constexpr bool target_text_column(std::string_view name) {
    return name == "target" || name == "eta" || name == "progress";
}
using TargetCells = std::array<CellValue, kTargetColumns.size()>;

// The place of a column in kColumns, by its name (a name not there does
// not compile where a constant is needed).
consteval std::size_t column(std::string_view name) {
    for (std::size_t c = 0; c < kColumns.size(); ++c)
        if (kColumns[c] == name) return c;
    throw "no such column";
}

using RowCells = std::array<CellValue, kColumns.size()>;

// A row's values, one per column of kColumns in its order. Texts are
// valid UTF-8 (miscli::valid_utf8).
RowCells row_cells(const DiveRow& r);

// A row's progress along the route, one cell per column of
// kTargetColumns; all missing for a row without progress.
TargetCells target_cells(const DiveRow& r);

// Whether any row has progress along a route (the run was given one).
bool has_targets(std::span<const DiveRow> rows);

// The number a real cell shows: its value, or the double nearest to it
// rounded to its decimals.
double cell_number(const Real& x);

// A real cell as text: whole (miscli::number_text), or with its
// decimals (miscli::column_text: "2.010").
std::string real_text(const Real& x);

// A real cell as a number for a file that holds numbers (GeoJSON, the web
// page's data): the shortest text of cell_number ("2.01").
std::string number_text(const Real& x);

// A cell as text: "" when missing.
std::string cell_text(const CellValue& v);

}  // namespace track
