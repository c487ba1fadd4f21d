// The numbers of each dive of a drawn range, as the per-dive table, the
// GeoJSON properties, the KML descriptions and the web page give them:
// times, positions, distance and speed made good over ground, the
// depth-averaged current and where it came from, and where the map drew
// the dive's segment and arrow.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qpl/frame/mapframe.h"
#include "track/map/overlay.h"
#include "track/map/us2in.h"
#include "track/model/current_kind.h"
#include "track/model/dives.h"
#include "track/model/map_limits.h"
#include "track/report/target_progress.h"

namespace track {

// Values taken from the table's floats are the shortest decimals that read
// back as those floats (what the file wrote: 43.1, not 43.09999847).
struct DiveRow {
    int dive = 0;                          // 1-based, as in the file
    // Seconds since 1970-01-01 UTC, where known and within the years 1 to
    // 9999 (a time the table can write, iso_utc).
    std::optional<double> start_time;
    std::optional<double> end_time;
    // Decimal day of the year: from the file's own time where it gave one,
    // to 0.00001 day (under a second: 00:40 on day 201 is 201.02778);
    // else the table's day.
    std::optional<double> start_day;
    std::optional<double> end_day;
    std::optional<double> start_lat, start_lon, end_lat, end_lon;  // degrees, -180..180
    std::optional<double> distance_km;     // geodesic on WGS 84, start fix to end fix
    std::optional<double> speed_over_ground_cm_s;  // distance over the dive's duration
    std::optional<double> current_east_cm_s, current_north_cm_s;
    std::optional<double> current_speed_cm_s;
    std::optional<double> current_towards_deg;  // degrees true the current flows towards, 0..360
    int flag = kFlagMissing;
    CurrentKind current = CurrentKind::none;

    // What the map drew of the dive, in page inches (us2in).
    bool segment_drawn = false;            // its track segment
    int segment_colour = 1;                // the track's colour index: 1 or 3 by day
    PagePoint segment_start{}, segment_end{};
    bool arrow_drawn = false;              // its current arrow
    PagePoint arrow_base{}, arrow_tip{};
    std::optional<double> arrow_tip_lat, arrow_tip_lon;  // the tip, back in degrees
    std::optional<double> arrow_base_lat, arrow_base_lon;

    // The current as a line in degrees, for the files that hold positions:
    // for each dive of the map's stride (every skip + 1-th from the first)
    // with both fixes and a current, used or not. Where the map drew the
    // dive's arrow, its base and tip as above; else from the midpoint of the
    // fixes, taken the short way across 180 degrees, along the current at
    // the map's scale. A map whose limits reach round more than 180 degrees
    // of longitude (a mission across 180, drawn the long way) has no scale
    // for the water: the lines then take the scale of a map holding the
    // fixes the short way. Longitudes -180..180: the tip may lie across 180
    // degrees from the base.
    std::optional<GeoPoint> current_base, current_tip;

    // Progress along the pilot's route (target_progress.h), when a run
    // has one; target is the active target's name, reached the name of the
    // one the dive arrived at, if it did.
    std::optional<TargetProgress> progress;
    std::string target, reached;
};

// The longest a dive can last: a dive whose times lie further apart, or
// whose end comes before its start, cannot be timed by them.
inline constexpr double kLongestDiveSeconds = 2.0 * 86400.0;

// The dive's start and end on one clock, seconds: its times where both
// are known (since 1970), else its days (from the year's start); none
// when neither pair is known, or its days run over a new year.
struct DiveSpan {
    double start, end;
    bool dated;  // from its times
};
std::optional<DiveSpan> dive_span(const DiveRow& r);

// Whether the dive's times cannot be its own: its end before its start,
// or further apart than kLongestDiveSeconds. Such a dive has no speed
// over ground and sets no pace.
bool times_impossible(const DiveRow& r);

// The dive's duration where its times can be its own and it took any
// time, seconds.
std::optional<double> dive_seconds(const DiveRow& r);

// Gives each row its progress along route (target_progress).
void add_progress(std::vector<DiveRow>& rows, const Route& route);

// The CSV column of a current kind: "measured", "filled", "smoothed" or "".
std::string_view current_kind_name(CurrentKind kind);

// One row per dive of sel.first..sel.last, drawn or not. kinds holds a
// kind per dive (element d - 1). year, when given, is the year of the
// first dive of a science file, whose times are days of the year only:
// start_time and end_time are then made from it (a day lower than the
// first dive's day belongs to the next year). file_flag holds each dive's
// flag as its file gave it (element d - 1), the row's flag; where it
// holds none, the table's.
std::vector<DiveRow> dive_rows(const DiveTable& dives, std::span<const int> day,
                               std::span<const CurrentKind> kinds, const Selection& sel,
                               const qpl::MapFrame& frame, const MapLimits& limits,
                               std::optional<int> year, std::span<const int> file_flag = {});

// The second of a time as the table writes it (to the nearest, half a
// second up), since 1970-01-01 UTC; none outside the years 1 to 9999.
std::optional<long long> utc_second(double unix_seconds);

// ISO 8601 UTC to the second ("2026-03-05T14:22:07Z"); "" outside the
// years 1 to 9999.
std::string iso_utc(double unix_seconds);

// The newest dive the map drew: the highest number whose segment is
// drawn; none when no segment is.
const DiveRow* newest_drawn(std::span<const DiveRow> rows);

// When a dive ended, for a reader: "2025-07-28 13:45 UTC" (the minute of
// the clock) where the time is known, else its day of the year to a
// thousandth ("day 201.028"); "" when neither is.
std::string ended_text(const DiveRow& r);

}  // namespace track
