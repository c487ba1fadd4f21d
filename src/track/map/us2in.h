// The map's geographic limits and the linear conversion of a position in
// degrees to page inches inside the map frame (no projection, no clipping),
// and back.
#pragma once

#include "qpl/frame/mapframe.h"
#include "track/model/map_limits.h"

namespace track {

struct PagePoint {
    float x, y;  // inches
};

// Each coordinate is converted on its own, so a caller that needs only one
// may pass anything for the other. The order of the operations is kept as
// written: the single-precision results depend on it.
inline PagePoint us2in(float x, float y, const qpl::MapFrame& f, const MapLimits& m) {
    return {f.x1in + (x - m.lonmin) * (f.x2in - f.x1in) / (m.lonmax - m.lonmin),
            f.y1in + (y - m.latmin) * (f.y2in - f.y1in) / (m.latmax - m.latmin)};
}

// A page point back in degrees: us2in undone, in double precision.
struct GeoPoint {
    double lon, lat;
};
inline GeoPoint in2us(PagePoint p, const qpl::MapFrame& f, const MapLimits& m) {
    const auto d = [](float x) { return static_cast<double>(x); };
    return {d(m.lonmin) + (d(p.x) - d(f.x1in)) * (d(m.lonmax) - d(m.lonmin)) / (d(f.x2in) - d(f.x1in)),
            d(m.latmin) + (d(p.y) - d(f.y1in)) * (d(m.latmax) - d(m.latmin)) / (d(f.y2in) - d(f.y1in))};
}

}  // namespace track
