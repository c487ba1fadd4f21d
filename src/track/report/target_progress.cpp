#include "track/report/target_progress.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>

#include "miscli/number_text.h"
#include "track/report/dive_rows.h"

namespace track {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// The dives whose speed made good dates an arrival: those that ended
// within this long before the dive's end.
constexpr double kPaceWindow = kSecondsPerDay;

struct Geo {
    double metres;
    double azimuth;
};

Geo inverse(double lat1, double lon1, double lat2, double lon2) {
    double s12 = 0.0, azi1 = 0.0, azi2 = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);
    return {s12, azi1};
}

double metres_to(double lat, double lon, const Target& t) { return inverse(lat, lon, t.lat, t.lon).metres; }

// A dive's start and end on one clock: its times where both are known
// (seconds since 1970), else its days (seconds from the year's start).
struct Span {
    double start, end;
    bool dated;
};

std::optional<Span> span_of(const DiveRow& r) {
    if (r.start_time && r.end_time) return Span{*r.start_time, *r.end_time, true};
    if (r.start_day && r.end_day) return Span{*r.start_day * kSecondsPerDay, *r.end_day * kSecondsPerDay, false};
    return std::nullopt;
}

bool both_fixes(const DiveRow& r) { return r.start_lat && r.start_lon && r.end_lat && r.end_lon; }

// Metres the dive closed on t, and over how long.
std::optional<std::pair<double, double>> closing(const DiveRow& r, const Target& t) {
    const auto s = span_of(r);
    if (!both_fixes(r) || !s || !(s->end > s->start)) return std::nullopt;
    const double closed = metres_to(*r.start_lat, *r.start_lon, t) - metres_to(*r.end_lat, *r.end_lon, t);
    return std::pair{closed, s->end - s->start};
}

// The route's length from target `from` to its end, metres.
double route_metres(const Route& route, std::size_t from) {
    const std::vector<std::size_t> chain = route_from(route, from);
    double sum = 0.0;
    for (std::size_t k = 1; k < chain.size(); ++k) {
        const Target& a = route.targets[chain[k - 1]];
        const Target& b = route.targets[chain[k]];
        sum += inverse(a.lat, a.lon, b.lat, b.lon).metres;
    }
    return sum;
}

// The arrival at t from the end of rows[i], at the pace the dives of the
// last day made towards it.
Arrival arrival(std::span<const DiveRow> rows, std::size_t i, const Target& t, double metres_left) {
    const auto now = span_of(rows[i]);
    if (!now) return {};
    double closed = 0.0, took = 0.0;
    for (std::size_t k = i + 1; k-- > 0;) {
        const auto s = span_of(rows[k]);
        if (!s || s->dated != now->dated) continue;
        if (!(s->end > now->end - kPaceWindow)) break;
        if (const auto c = closing(rows[k], t)) {
            closed += c->first;
            took += c->second;
        }
    }
    if (!(took > 0.0)) return {};
    const double pace = closed / took;  // m/s
    if (!(pace > 0.0)) return {Arrival::Kind::not_closing, 0.0};
    const double seconds = metres_left / pace;
    if (now->dated) return {Arrival::Kind::at_time, now->end + seconds};
    return {Arrival::Kind::in_days, seconds / kSecondsPerDay};
}

}  // namespace

std::vector<TargetProgress> target_progress(const Route& route, std::span<const DiveRow> rows) {
    std::vector<TargetProgress> out;
    out.reserve(rows.size());
    std::size_t active = route.first < route.targets.size() ? route.first : 0;
    // The route's length on from each target, measured once: a long route
    // would otherwise be measured leg by leg again for every dive.
    std::vector<std::optional<double>> left_after(route.targets.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DiveRow& r = rows[i];
        TargetProgress p;
        if (route.targets.empty() || !r.end_lat || !r.end_lon) {
            p.target = active;
            out.push_back(p);
            continue;
        }
        const Target& steered = route.targets[active];
        if (const auto c = closing(r, steered)) p.made_good_cm_s = 100.0 * c->first / c->second;
        if (metres_to(*r.end_lat, *r.end_lon, steered) <= steered.radius_m) {
            p.arrived = true;
            active = steered.next;
        }
        p.target = active;
        const Target& t = route.targets[active];
        const Geo g = inverse(*r.end_lat, *r.end_lon, t.lat, t.lon);
        p.distance_km = g.metres / 1000.0;
        double bearing = std::fmod(g.azimuth + 360.0, 360.0);
        if (bearing >= 360.0) bearing = 0.0;
        p.bearing_deg = bearing;
        if (!left_after[active]) left_after[active] = route_metres(route, active);
        p.route_left_km = (g.metres + *left_after[active]) / 1000.0;
        p.arrival = arrival(rows, i, t, g.metres);
        out.push_back(p);
    }
    return out;
}

void add_progress(std::vector<DiveRow>& rows, const Route& route) {
    const std::vector<TargetProgress> p = target_progress(route, rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].progress = p[i];
        if (p[i].target < route.targets.size()) rows[i].target = route.targets[p[i].target].name;
    }
}

std::size_t active_target(const Route& route, std::span<const DiveRow> rows) {
    for (std::size_t i = rows.size(); i-- > 0;)
        if (rows[i].progress) return rows[i].progress->target;
    return route.first;
}

std::vector<GeoPoint> target_ring(const Target& t, int points) {
    std::vector<GeoPoint> ring;
    const auto& wgs = GeographicLib::Geodesic::WGS84();
    for (int k = 0; k < points; ++k) {
        double lat = 0.0, lon = 0.0;
        wgs.Direct(t.lat, t.lon, 360.0 * k / points, t.radius_m, lat, lon);
        ring.push_back({lon, lat});
    }
    if (!ring.empty()) ring.push_back(ring.front());
    return ring;
}

std::string arrival_text(const Arrival& a) {
    switch (a.kind) {
    case Arrival::Kind::at_time:
        return iso_utc(a.value);
    case Arrival::Kind::in_days:
        return "in " + miscli::column_text(a.value, 1) + " days";
    case Arrival::Kind::not_closing:
        return "not closing";
    case Arrival::Kind::unknown:
        break;
    }
    return {};
}

std::string minute_utc(double unix_seconds) {
    // To the nearest minute: "2025-07-30T03:59:40Z" reads 04:00.
    const std::string iso = iso_utc(std::round(unix_seconds / 60.0) * 60.0);
    if (iso.size() < 16) return {};
    return iso.substr(0, 10) + " " + iso.substr(11, 5) + " UTC";
}

std::string arrival_short(const Arrival& a) {
    if (a.kind != Arrival::Kind::at_time) return arrival_text(a);
    return minute_utc(a.value);
}

}  // namespace track
