// The map's geographic limits and the linear conversion of a position in
// degrees to page inches inside the map frame (no projection, no clipping).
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

}  // namespace track
