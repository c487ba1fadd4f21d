#include "track/model/epoch_days.h"

#include <cmath>
#include <cstdint>

namespace track {

namespace {

// Days from 1970-01-01 to 1 January of year y (proleptic Gregorian).
std::int64_t days_to_new_year(std::int64_t y) {
    const std::int64_t p = y - 1;  // whole years before y, counted from year 1
    const std::int64_t from_year_1 = 365 * p + p / 4 - p / 100 + p / 400;
    return from_year_1 - 719162;  // 719162 days from 0001-01-01 to 1970-01-01
}

// The year that holds day `days` since 1970-01-01.
std::int64_t year_of(std::int64_t days) {
    // An estimate from the mean year, then corrected by at most one.
    std::int64_t y =
        1970 + static_cast<std::int64_t>(std::floor(static_cast<double>(days) / 365.2425));
    while (days_to_new_year(y) > days) --y;
    while (days_to_new_year(y + 1) <= days) ++y;
    return y;
}

constexpr double kFirst = -62135596800.0;  // 0001-01-01 00:00:00
constexpr double kLast = 253402300799.0;   // 9999-12-31 23:59:59

}  // namespace

std::optional<double> decimal_day_of_year(double unix_seconds) {
    if (!(unix_seconds >= kFirst && unix_seconds <= kLast)) return std::nullopt;
    const auto day = static_cast<std::int64_t>(std::floor(unix_seconds / 86400.0));
    const std::int64_t new_year = days_to_new_year(year_of(day));
    // One division: the seconds into the year are exact for any time
    // given to a tenth of a second.
    const double into_year = unix_seconds - static_cast<double>(new_year) * 86400.0;
    return 1.0 + into_year / 86400.0;
}

float day_of_year(double unix_seconds) {
    const std::optional<double> day = decimal_day_of_year(unix_seconds);
    return day ? static_cast<float>(*day) : kMissingTime;
}

}  // namespace track
