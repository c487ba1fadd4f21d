#include <algorithm>
#include <cmath>

#include "qpl/frame/mapframe.h"

namespace qpl {

namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr float kLeft = 1.0f;
constexpr float kBottom = 0.8f;
constexpr float kLong = 8.5f;   // longer frame side
constexpr float kShort = 6.5f;  // shorter frame side, at most

}  // namespace

MapFrame map_size(float lonmin, float lonmax, float latmin, float latmax, std::optional<Orientation>& orient) {
    const float c = std::cos((latmin + latmax) / 2.0f * kDegToRad);
    // A map on one meridian or one parallel (or a single point, or one at
    // a pole) still gets a frame: a side below the minimum counts as the
    // minimum, so no ratio below divides by zero.
    const float dx = std::max((lonmax - lonmin) * c, kMinMapSide);
    const float dy = std::max(latmax - latmin, kMinMapSide);

    if (!orient) orient = dx > dy ? Orientation::landscape : Orientation::portrait;

    MapFrame f{kLeft, 0.0f, kBottom, 0.0f};
    if (is_landscape(*orient)) {
        if (kLong * dy / dx <= kShort) {
            f.x2in = kLeft + kLong;
            f.y2in = kBottom + kLong * dy / dx;
        } else {
            f.y2in = kBottom + kShort;
            f.x2in = kLeft + kShort * dx / dy;
        }
    } else {
        if (kLong * dx / dy <= kShort) {
            f.y2in = kBottom + kLong;
            f.x2in = kLeft + kLong * dx / dy;
        } else {
            f.x2in = kLeft + kShort;
            f.y2in = kBottom + kShort * dy / dx;
        }
    }
    return f;
}

}  // namespace qpl
