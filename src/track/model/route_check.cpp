#include "track/model/route_check.h"

#include <algorithm>
#include <cmath>
#include <numbers>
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
        const bool decimal =
            t.as_decimal && nearest(unit(t.as_decimal->lat, t.as_decimal->lon), positions) <= kFarFromMission;
        notes.push_back(miscli::Note::target_far(file, t.line, t.name, std::lround(far / 1000.0), decimal));
    }
    if (more > 0) notes.push_back(miscli::Note::targets_far_more(file, more, std::lround(kFarFromMission / 1000.0)));
    return notes;
}

}  // namespace track
