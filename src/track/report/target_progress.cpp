#include "track/report/target_progress.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>

#include "miscli/number_text.h"
#include "track/report/dive_rows.h"

namespace track {

namespace {

constexpr double kSecondsPerDay = 86400.0;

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

bool both_fixes(const DiveRow& r) { return r.start_lat && r.start_lon && r.end_lat && r.end_lon; }

// The ground a dive closed on t (negative: lost), and the time it took.
struct Closed {
    double metres, seconds;
};

// What the dive closed on t, where both its fixes and a duration that can
// be its own are known.
std::optional<Closed> closing(const DiveRow& r, const Target& t) {
    const std::optional<double> took = dive_seconds(r);
    if (!both_fixes(r) || !took) return std::nullopt;
    return Closed{metres_to(*r.start_lat, *r.start_lon, t) - metres_to(*r.end_lat, *r.end_lon, t), *took};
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

// Ground closed over time taken, dive by dive.
struct Sum {
    double metres = 0.0, seconds = 0.0;
    double speeds = 0.0;  // the sum of the dives' own speeds made good, cm/s
    int dives = 0;
    void add(const Closed& c) {
        metres += c.metres;
        seconds += c.seconds;
        speeds += 100.0 * c.metres / c.seconds;
        ++dives;
    }
    // The ground closed over the time taken: the pace of an arrival.
    Pace pace() const { return {100.0 * metres / seconds, dives}; }
    // The mean of the dives' speeds made good, as the table shows them.
    Pace mean() const { return {speeds / dives, dives}; }
};

// How the dives up to rows[i] went towards t, those on rows[i]'s clock
// that ended by its end and can be measured: over the pace window, and
// over the last kLosingDives of them, whenever they ended.
struct Trend {
    Sum window, last;
    bool last_all_lost = true;  // each of `last` lost ground
};

Trend trend(std::span<const DiveRow> rows, std::size_t i, const Target& t, const DiveSpan& now) {
    Trend tr;
    bool window_open = true;
    for (std::size_t k = i + 1; k-- > 0 && (window_open || tr.last.dives < kLosingDives);) {
        const std::optional<DiveSpan> s = dive_span(rows[k]);
        if (!s || s->dated != now.dated || s->end > now.end) continue;
        const std::optional<Closed> c = closing(rows[k], t);
        if (!c) continue;
        if (tr.last.dives < kLosingDives) {
            tr.last.add(*c);
            tr.last_all_lost = tr.last_all_lost && c->metres < 0.0;
        }
        if (!window_open) continue;
        if (s->end > now.end - kPaceWindowSeconds)
            tr.window.add(*c);
        else
            window_open = false;
    }
    return tr;
}

// The headway of a dive that did not arrive, the pace it rests on and the
// arrival at the edge of t's radius, metres_left away.
void judge(TargetProgress& p, std::span<const DiveRow> rows, std::size_t i, const Target& t, double metres_left) {
    const std::optional<DiveSpan> now = dive_span(rows[i]);
    if (!now || times_impossible(rows[i])) return;
    const Trend tr = trend(rows, i, t, *now);
    if (tr.window.dives == 0 || !(tr.window.seconds > 0.0)) return;
    const Pace pace = tr.window.pace();
    if (tr.last.dives == kLosingDives && tr.last_all_lost) {
        p.headway = Headway::losing_ground;
        p.pace = tr.last.mean();
        return;
    }
    p.pace = pace;
    if (pace.cm_s < 0.0) {
        p.headway = Headway::losing_ground;
        return;
    }
    const bool made_ground = !p.made_good_cm_s || *p.made_good_cm_s > 0.0;
    p.headway = pace.cm_s > 0.0 && made_ground ? Headway::closing : Headway::not_closing;
    if (!(pace.cm_s > 0.0)) return;
    const double seconds = metres_left / (pace.cm_s / 100.0);
    if (now->dated)
        p.arrival = {Arrival::Kind::at_time, now->end + seconds};
    else
        p.arrival = {Arrival::Kind::in_days, seconds / kSecondsPerDay};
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
        p.steered = active;
        if (route.targets.empty() || !r.end_lat || !r.end_lon) {
            p.target = active;
            out.push_back(p);
            continue;
        }
        const Target& steered = route.targets[active];
        if (const auto c = closing(r, steered)) p.made_good_cm_s = 100.0 * c->metres / c->seconds;
        if (metres_to(*r.end_lat, *r.end_lon, steered) <= steered.radius_m) {
            p.arrived = true;
            p.headway = Headway::arrived;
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
        // Past the target it reached, no dive has yet steered for the next.
        if (!p.arrived) judge(p, rows, i, t, std::max(0.0, g.metres - t.radius_m));
        out.push_back(p);
    }
    return out;
}

void add_progress(std::vector<DiveRow>& rows, const Route& route) {
    const std::vector<TargetProgress> p = target_progress(route, rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].progress = p[i];
        if (p[i].target < route.targets.size()) rows[i].target = route.targets[p[i].target].name;
        if (p[i].arrived && p[i].steered < route.targets.size()) rows[i].reached = route.targets[p[i].steered].name;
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
    case Arrival::Kind::none:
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

std::string_view headway_word(Headway h) {
    switch (h) {
    case Headway::arrived: return "arrived";
    case Headway::closing: return "closing";
    case Headway::not_closing: return "not closing";
    case Headway::losing_ground: return "losing ground";
    case Headway::unknown: break;
    }
    return "";
}

std::string pace_text(const Pace& p) {
    std::string speed = miscli::fixed_text(p.cm_s, 1);
    if (speed == "-0.0") speed = "0.0";
    if (speed.front() == '-') speed.replace(0, 1, "\xE2\x88\x92");
    return speed + " cm/s over the last " + (p.dives == 1 ? std::string("dive") : std::to_string(p.dives) + " dives");
}

std::string next_target_text(const DiveRow& r, bool with_pace) {
    if (!r.progress || r.target.empty()) return {};
    const TargetProgress& p = *r.progress;
    std::string text = r.target;
    if (p.distance_km) text += ", " + miscli::fixed_text(*p.distance_km, 1) + " km";
    if (p.headway == Headway::arrived) {
        text += ", arrived";
        if (p.steered != p.target && !r.reached.empty()) text += " at " + r.reached;
    } else if (p.headway != Headway::unknown) {
        text += ", " + std::string(headway_word(p.headway));
        if (p.pace && with_pace) text += " (" + pace_text(*p.pace) + ")";
    }
    if (const std::string eta = arrival_short(p.arrival); !eta.empty()) text += ", arriving " + eta;
    return text;
}

std::string arrival_rule() {
    const std::string hours = std::to_string(std::lround(kPaceWindowSeconds / 3600.0));
    return "Arrival: at the edge of the target's radius, at the speed made good towards it over the last " + hours +
           " hours; none while losing ground.";
}

}  // namespace track
