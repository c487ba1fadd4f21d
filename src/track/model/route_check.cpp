#include "track/model/route_check.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace track {

namespace {

// The Earth's mean radius, metres: a sphere is close enough to tell 500 km.
constexpr double kEarthRadius = 6371008.8;

// A point of the unit sphere.
struct Unit {
    double x, y, z;
};

Unit unit(double lat, double lon) {
    const double la = lat * std::numbers::pi / 180.0, lo = lon * std::numbers::pi / 180.0;
    return {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
}

// Metres along the great circle from p to the nearest of points.
double nearest(const Unit& p, const std::vector<Unit>& points) {
    double best = -1.0;  // the largest cosine of the angle between them
    for (const Unit& q : points) best = std::max(best, p.x * q.x + p.y * q.y + p.z * q.z);
    return kEarthRadius * std::acos(std::clamp(best, -1.0, 1.0));
}

}  // namespace

namespace {

// Which of a far target's values, read as decimal degrees instead of
// degrees and minutes, would put it within kFarFromMission of a dive:
// "lat", "lon" or "lat and lon" (the nearest such reading, the fewer
// values on a tie); "" for none.
std::string decimal_keys(const Target& t, const std::vector<Unit>& positions) {
    struct Reading {
        std::optional<double> lat, lon;
        const char* keys;
    };
    const Reading readings[] = {{t.lat_as_degrees, t.lon, "lat"},
                                {t.lat, t.lon_as_degrees, "lon"},
                                {t.lat_as_degrees, t.lon_as_degrees, "lat and lon"}};
    std::string keys;
    double best = kFarFromMission;
    for (const Reading& r : readings) {
        if (!r.lat || !r.lon) continue;
        const double m = nearest(unit(*r.lat, *r.lon), positions);
        if (m < best) {
            best = m;
            keys = r.keys;
        }
    }
    return keys;
}

}  // namespace

miscli::Notes far_target_notes(const Route& route, const DiveTable& dives, const std::string& file) {
    std::vector<Unit> positions;
    for (int i = 0; i < stored_dives(dives); ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (pos_present(dives.lon1[k], dives.lat1[k])) positions.push_back(unit(dives.lat1[k], dives.lon1[k]));
        if (pos_present(dives.lon2[k], dives.lat2[k])) positions.push_back(unit(dives.lat2[k], dives.lon2[k]));
    }
    miscli::Notes notes;
    if (positions.empty()) return notes;
    std::size_t more = 0;
    for (const Target& t : route.targets) {
        const double far = nearest(unit(t.lat, t.lon), positions);
        if (far <= kFarFromMission) continue;
        if (notes.size() == kFarTargetsNamed) {
            ++more;
            continue;
        }
        notes.push_back(
            miscli::Note::target_far(file, t.line, t.name, std::lround(far / 1000.0), decimal_keys(t, positions)));
    }
    if (more > 0) notes.push_back(miscli::Note::targets_far_more(file, more, std::lround(kFarFromMission / 1000.0)));
    return notes;
}

}  // namespace track
