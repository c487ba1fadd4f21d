#include "track/report/dive_rows.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "miscli/number_text.h"
#include "track/model/epoch_days.h"
#include "track/model/geo.h"

namespace track {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// A value of the table as the file wrote it: the shortest decimal that
// reads back as the same float ("365.9", not 365.899993896484375), so
// that a day number of a science file gives its time to the second.
double decimal(float x) {
    const std::string text = miscli::shortest_text(x);
    double out = x;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

std::optional<double> present(bool there, float value) {
    return there ? std::optional<double>(decimal(value)) : std::nullopt;
}

// 00:00 UTC on 1 January of year y, in seconds since 1970.
double new_year(int y) {
    using namespace std::chrono;
    const sys_days d{year{y} / January / 1};
    return static_cast<double>(d.time_since_epoch().count()) * kSecondsPerDay;
}

// The times a science file's days stand for: day 1.0 is 1 January 00:00
// UTC of the first dive's year; a day lower than the first dive's day
// belongs to the next year.
struct DayClock {
    int year;
    float first_day;
    double operator()(float day) const {
        const int y = day < first_day ? year + 1 : year;
        return new_year(y) + (decimal(day) - 1.0) * kSecondsPerDay;
    }
};

std::optional<DayClock> day_clock(const DiveTable& t, std::optional<int> year) {
    if (!year) return std::nullopt;
    const auto n = static_cast<std::size_t>(stored_dives(t));
    for (std::size_t i = 0; i < n; ++i)
        if (time_present(t.t1[i])) return DayClock{*year, t.t1[i]};
    return std::nullopt;
}

// A time the table can write (within the years 1 to 9999), or none.
std::optional<double> dated(double seconds) {
    return utc_second(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

// The fix's time: the file's own, else the one the day stands for.
std::optional<double> fix_time(double full, float day, const std::optional<DayClock>& clock) {
    if (std::isfinite(full)) return dated(full);
    if (clock && time_present(day)) return dated((*clock)(day));
    return std::nullopt;
}

// Decimals of a day made from a time: under a second.
constexpr int kDayDecimals = 5;

// The fix's day: from the file's own time where it gave one (the float
// of the table is that day rounded to a float: 201.02777 for 00:40),
// else the table's.
std::optional<double> fix_day(double full, float day) {
    if (std::isfinite(full)) {
        if (const std::optional<double> d = decimal_day_of_year(full)) return miscli::rounded(*d, kDayDecimals);
    }
    return present(time_present(day), day);
}

void fill_times(DiveRow& r, const DiveTable& t, std::size_t i, const std::optional<DayClock>& clock) {
    r.start_day = fix_day(t.start_time[i], t.t1[i]);
    r.end_day = fix_day(t.end_time[i], t.t2[i]);
    r.start_time = fix_time(t.start_time[i], t.t1[i], clock);
    r.end_time = fix_time(t.end_time[i], t.t2[i], clock);
}

void fill_positions(DiveRow& r, const DiveTable& t, std::size_t i) {
    r.start_lat = present(lat_present(t.lat1[i]), t.lat1[i]);
    r.end_lat = present(lat_present(t.lat2[i]), t.lat2[i]);
    // normalize_lon keeps a longitude of -180..180 as it is.
    r.start_lon = present(lon_present(t.lon1[i]), normalize_lon(t.lon1[i]));
    r.end_lon = present(lon_present(t.lon2[i]), normalize_lon(t.lon2[i]));
}

// Distance over the WGS 84 ellipsoid, and the speed it makes good over the
// dive's duration (its times, else its days).
void fill_track(DiveRow& r) {
    if (!r.start_lat || !r.start_lon || !r.end_lat || !r.end_lon) return;
    double metres = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(*r.start_lat, *r.start_lon, *r.end_lat, *r.end_lon, metres);
    r.distance_km = metres / 1000.0;
    if (const std::optional<double> duration = dive_seconds(r)) r.speed_over_ground_cm_s = 100.0 * metres / *duration;
}

void fill_current(DiveRow& r, const DiveTable& t, std::size_t i) {
    if (vel_missing(t.u[i]) || vel_missing(t.v[i])) return;
    const double east = decimal(t.u[i]), north = decimal(t.v[i]);
    r.current_east_cm_s = east;
    r.current_north_cm_s = north;
    r.current_speed_cm_s = std::hypot(east, north);
    if (*r.current_speed_cm_s > 0.0) {
        double towards = std::atan2(east, north) * 180.0 / std::numbers::pi;
        if (towards < 0.0) towards += 360.0;
        if (towards >= 360.0) towards = 0.0;
        r.current_towards_deg = towards;
    }
}


// The current's line of a dive drawn from the midpoint of its fixes (the
// short way across 180 degrees) along the current, degrees_per_cms per cm/s.
void geographic_current(DiveRow& r, GeoPoint degrees_per_cms) {
    double end_lon = *r.end_lon;
    if (end_lon - *r.start_lon > 180.0) end_lon -= 360.0;
    if (end_lon - *r.start_lon < -180.0) end_lon += 360.0;
    const GeoPoint base{(*r.start_lon + end_lon) / 2.0, (*r.start_lat + *r.end_lat) / 2.0};
    r.current_base = GeoPoint{wrapped_lon(base.lon), base.lat};
    r.current_tip = GeoPoint{wrapped_lon(base.lon + *r.current_east_cm_s * degrees_per_cms.lon),
                             std::clamp(base.lat + *r.current_north_cm_s * degrees_per_cms.lat, -90.0, 90.0)};
}

// The least span of longitudes holding every fix of the rows, degrees:
// 360 less the widest gap between them round the globe.
double fixes_lon_span(const std::vector<DiveRow>& rows) {
    std::vector<double> lons;
    for (const DiveRow& r : rows)
        for (const auto& lon : {r.start_lon, r.end_lon})
            if (lon) lons.push_back(*lon);
    if (lons.size() < 2) return 0.0;
    std::sort(lons.begin(), lons.end());
    double widest = lons.front() + 360.0 - lons.back();
    for (std::size_t k = 1; k < lons.size(); ++k) widest = std::max(widest, lons[k] - lons[k - 1]);
    return 360.0 - widest;
}

// The least and greatest latitude of the rows' fixes.
std::pair<double, double> fixes_lat_range(const std::vector<DiveRow>& rows) {
    double low = 90.0, high = -90.0;
    for (const DiveRow& r : rows)
        for (const auto& lat : {r.start_lat, r.end_lat})
            if (lat) {
                low = std::min(low, *lat);
                high = std::max(high, *lat);
            }
    return high < low ? std::pair{0.0, 0.0} : std::pair{low, high};
}

// Degrees of longitude and latitude per cm/s of a current at the map's
// scale. Where the map's limits reach round more than half the globe (a
// mission across 180 degrees, which the map spans the long way), its
// degrees per inch say nothing of the water (its frame may be a sliver):
// the scale is then that of a square frame as wide as the map's widest
// side holding the fixes the short way, with data_limits' margins of a
// tenth each side, a degree of longitude the cosine of the mean latitude
// of a degree of latitude.
GeoPoint degrees_per_cms(const std::vector<DiveRow>& rows, const Selection& sel, const qpl::MapFrame& frame,
                         const MapLimits& limits, bool map_round_180) {
    const auto d = [](float x) { return static_cast<double>(x); };
    const double ipc = d(sel.inches_per_cms);
    const double width = d(frame.x2in) - d(frame.x1in), height = d(frame.y2in) - d(frame.y1in);
    if (!map_round_180)
        return {ipc * (d(limits.lonmax) - d(limits.lonmin)) / width,
                ipc * (d(limits.latmax) - d(limits.latmin)) / height};
    const auto [low, high] = fixes_lat_range(rows);
    const double east_scale = std::cos((low + high) / 2.0 * std::numbers::pi / 180.0);
    const double extent = std::max({fixes_lon_span(rows) * east_scale, high - low, d(kMinMapExtent)});
    const double lat_per_inch = 1.2 * extent / std::max(width, height);
    return {ipc * lat_per_inch / east_scale, ipc * lat_per_inch};
}

void fill_current_lines(std::vector<DiveRow>& rows, const Selection& sel, const qpl::MapFrame& frame,
                        const MapLimits& limits) {
    const bool map_round_180 = static_cast<double>(limits.lonmax) - static_cast<double>(limits.lonmin) > 180.0;
    const GeoPoint scale = degrees_per_cms(rows, sel, frame, limits, map_round_180);
    const std::size_t stride = static_cast<std::size_t>(std::max(sel.skip, 0)) + 1;
    for (std::size_t i = 0; i < rows.size(); i += stride) {
        DiveRow& r = rows[i];
        if (!r.start_lat || !r.start_lon || !r.end_lat || !r.end_lon) continue;
        if (!r.current_east_cm_s || !r.current_north_cm_s) continue;
        if (r.arrow_drawn && !map_round_180) {
            // Within the globe's ranges: a map next to 180 degrees or a
            // pole may draw an arrow beyond them.
            const auto on_globe = [](double lon, double lat) {
                return GeoPoint{wrapped_lon(lon), std::clamp(lat, -90.0, 90.0)};
            };
            r.current_base = on_globe(*r.arrow_base_lon, *r.arrow_base_lat);
            r.current_tip = on_globe(*r.arrow_tip_lon, *r.arrow_tip_lat);
        } else {
            geographic_current(r, scale);
        }
    }
}

}  // namespace

std::string_view current_kind_name(CurrentKind kind) {
    switch (kind) {
    case CurrentKind::measured: return "measured";
    case CurrentKind::filled: return "filled";
    case CurrentKind::smoothed: return "smoothed";
    case CurrentKind::none: break;
    }
    return "";
}

std::vector<DiveRow> dive_rows(const DiveTable& dives, std::span<const int> day,
                               std::span<const CurrentKind> kinds, const Selection& sel,
                               const qpl::MapFrame& frame, const MapLimits& limits,
                               std::optional<int> year, std::span<const int> file_flag) {
    std::vector<DiveRow> rows;
    const int first = std::max(sel.first, 1);
    const int last = std::min(sel.last, MXPR);
    if (first > last) return rows;
    Selection range = sel;
    range.first = first;
    range.last = last;

    const std::optional<DayClock> clock = day_clock(dives, year);
    rows.resize(static_cast<std::size_t>(last - first + 1));
    const auto row_of = [&](int dive) -> DiveRow& { return rows[static_cast<std::size_t>(dive - first)]; };
    for (int d = first; d <= last; ++d) {
        const auto i = static_cast<std::size_t>(d - 1);
        DiveRow& r = row_of(d);
        r.dive = d;
        fill_times(r, dives, i, clock);
        fill_positions(r, dives, i);
        fill_track(r);
        fill_current(r, dives, i);
        r.flag = i < file_flag.size() ? file_flag[i] : dives.flag[i];
        r.current = i < kinds.size() ? kinds[i] : CurrentKind::none;
    }
    for (const TrackSegment& s : track_segments(dives, day, range, frame, limits)) {
        DiveRow& r = row_of(s.dive);
        r.segment_drawn = true;
        r.segment_colour = s.colour;
        r.segment_start = s.start;
        r.segment_end = s.end;
    }
    for (const VectorArrow& a : vector_arrows(dives, range, frame, limits)) {
        if (!a.kept) continue;
        DiveRow& r = row_of(a.dive);
        r.arrow_drawn = true;
        r.arrow_base = a.base;
        r.arrow_tip = a.tip;
        const GeoPoint base = in2us(a.base, frame, limits);
        const GeoPoint tip = in2us(a.tip, frame, limits);
        r.arrow_base_lat = base.lat;
        r.arrow_base_lon = base.lon;
        r.arrow_tip_lat = tip.lat;
        r.arrow_tip_lon = tip.lon;
    }
    fill_current_lines(rows, range, frame, limits);
    return rows;
}

std::optional<DiveSpan> dive_span(const DiveRow& r) {
    if (r.start_time && r.end_time) return DiveSpan{*r.start_time, *r.end_time, true};
    if (!r.start_day || !r.end_day) return std::nullopt;
    // A dive over the new year ends on a day below its start's (late on
    // day 365 or 366, early on day 1): how long it took depends on the
    // year, which the days do not say.
    if (*r.end_day < 2.0 && *r.start_day >= 365.0) return std::nullopt;
    return DiveSpan{*r.start_day * kSecondsPerDay, *r.end_day * kSecondsPerDay, false};
}

bool times_impossible(const DiveRow& r) {
    const std::optional<DiveSpan> s = dive_span(r);
    return s && !(s->end >= s->start && s->end - s->start <= kLongestDiveSeconds);
}

std::optional<double> dive_seconds(const DiveRow& r) {
    const std::optional<DiveSpan> s = dive_span(r);
    if (!s || times_impossible(r) || !(s->end > s->start)) return std::nullopt;
    return s->end - s->start;
}

std::optional<long long> utc_second(double unix_seconds) {
    // Years 1 to 9999, as the readers take them; anything else has no date.
    if (!(unix_seconds >= -62135596800.0 && unix_seconds < 253402300799.5)) return std::nullopt;
    return static_cast<long long>(std::floor(unix_seconds + 0.5));
}

std::string iso_utc(double unix_seconds) {
    using namespace std::chrono;
    const std::optional<long long> second = utc_second(unix_seconds);
    if (!second) return "";
    const sys_seconds t{seconds{*second}};
    const sys_days date = floor<days>(t);
    const year_month_day ymd{date};
    const hh_mm_ss hms{t - date};
    // yyyy-mm-ddThh:mm:ssZ, each field zero-padded.
    std::array<char, 21> out{};
    const auto put = [&](std::size_t at, std::size_t width, long long value) {
        char digits[24];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
        const auto n = static_cast<std::size_t>(end - digits);
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), width - n, '0');
        std::copy(digits, end, out.begin() + static_cast<std::ptrdiff_t>(at + width - n));
        (void)ec;
    };
    put(0, 4, static_cast<int>(ymd.year()));
    out[4] = '-';
    put(5, 2, static_cast<unsigned>(ymd.month()));
    out[7] = '-';
    put(8, 2, static_cast<unsigned>(ymd.day()));
    out[10] = 'T';
    put(11, 2, hms.hours().count());
    out[13] = ':';
    put(14, 2, hms.minutes().count());
    out[16] = ':';
    put(17, 2, hms.seconds().count());
    out[19] = 'Z';
    return std::string(out.data(), 20);
}

const DiveRow* newest_drawn(std::span<const DiveRow> rows) {
    const DiveRow* newest = nullptr;
    for (const DiveRow& r : rows)
        if (r.segment_drawn && (!newest || r.dive > newest->dive)) newest = &r;
    return newest;
}

std::string ended_text(const DiveRow& r) {
    if (r.end_time) {
        const std::string iso = iso_utc(*r.end_time);  // 2025-07-28T13:45:12Z
        if (iso.size() >= 16) return iso.substr(0, 10) + ' ' + iso.substr(11, 5) + " UTC";
    }
    if (r.end_day && std::isfinite(*r.end_day)) return "day " + miscli::fixed_text(*r.end_day, 3);
    return {};
}

}  // namespace track
