#include "track/map/map_prep.h"

#include <algorithm>

namespace track {

namespace {

// Page room for the map and its vectors, whatever the orientation.
constexpr float kFitWidth = 6.5f;
constexpr float kFitHeight = 8.5f;

}  // namespace

void fit_vectors(const DiveTable& dives, int first, int last, float inches_per_cms, qpl::Orientation orient,
                 MapLimits& m, qpl::MapFrame& f) {
    float xlo = f.x1in, xhi = f.x2in, ylo = f.y1in, yhi = f.y2in;
    for (int d = std::max(first, 1); d <= std::min(last, MXPR); ++d) {
        const std::size_t k = static_cast<std::size_t>(d - 1);
        if (!pos_present(dives.lon2[k], dives.lat2[k])) continue;
        if (!usable_velocity(dives.flag[k], dives.u[k], dives.v[k])) continue;
        const PagePoint p = us2in(dives.lon2[k], dives.lat2[k], f, m);
        const float x = p.x + inches_per_cms * dives.u[k];
        const float y = p.y + inches_per_cms * dives.v[k];
        xlo = std::min(xlo, x);
        xhi = std::max(xhi, x);
        ylo = std::min(ylo, y);
        yhi = std::max(yhi, y);
    }
    // Tips beyond the west or south edge move that limit out at the present
    // scale; tips beyond east or north are taken up by the shrinking below.
    if (xlo < f.x1in) m.lonmin = m.lonmin - (f.x1in - xlo) * (m.lonmax - m.lonmin) / (f.x2in - f.x1in);
    if (ylo < f.y1in) m.latmin = m.latmin - (f.y1in - ylo) * (m.latmax - m.latmin) / (f.y2in - f.y1in);

    float fit = std::max((xhi - xlo) / kFitWidth, (yhi - ylo) / kFitHeight);
    // A landscape page is only 8 inches high: a frame forced into landscape
    // on a tall map (after a restart) must not grow past 6.5 inches.
    if (qpl::is_landscape(orient)) fit = std::max(fit, (f.y2in - f.y1in) / kFitWidth);
    f.x2in = f.x1in + (f.x2in - f.x1in) / fit;
    f.y2in = f.y1in + (f.y2in - f.y1in) / fit;
}

MapPlacement place_map(const DiveTable& dives, int first, int last, float inches_per_cms,
                       const MapLimits& limits, std::optional<qpl::Orientation>& orient) {
    MapPlacement p{limits, qpl::map_size(limits.lonmin, limits.lonmax, limits.latmin, limits.latmax, orient)};
    fit_vectors(dives, first, last, inches_per_cms, *orient, p.limits, p.frame);
    return p;
}

}  // namespace track
