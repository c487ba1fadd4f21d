#include "track/map_prep.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace track {

namespace {

// Page room for the map and its vectors, whatever the orientation.
constexpr float kFitWidth = 6.5f;
constexpr float kFitHeight = 8.5f;

void widen_to_minimum(float& lo, float& hi) {
    if (hi - lo >= kMinMapExtent) return;
    const float mid = (lo + hi) / 2.0f;
    lo = mid - kMinMapExtent / 2.0f;
    hi = mid + kMinMapExtent / 2.0f;
}

}  // namespace

int trunc_index(float q) {
    constexpr float kBig = 1.0e7f;
    if (!(q > -kBig)) return -static_cast<int>(kBig);  // NaN too
    if (q > kBig) return static_cast<int>(kBig);
    return static_cast<int>(q);
}

float normalize_lon(float lon) {
    float r = lon - 360.0f * std::trunc(lon / 360.0f);
    if (r < -180.0f) r += 360.0f;
    if (r > 180.0f) r -= 360.0f;
    return r;
}

void normalize_longitudes(DiveTable& dives) {
    const int n = std::clamp(dives.ndive, 0, MXPR);
    for (int k = 0; k < n; ++k) {
        if (lon_present(dives.lon1[k])) dives.lon1[k] = normalize_lon(dives.lon1[k]);
        if (lon_present(dives.lon2[k])) dives.lon2[k] = normalize_lon(dives.lon2[k]);
    }
}

std::optional<MapLimits> data_limits(const DiveTable& dives, int first, int last) {
    MapLimits m{180.0f, -180.0f, 90.0f, -90.0f};
    bool any_lon = false, any_lat = false;
    for (int d = std::max(first, 1); d <= std::min(last, MXPR); ++d) {
        const std::size_t k = static_cast<std::size_t>(d - 1);
        for (float lon : {dives.lon1[k], dives.lon2[k]}) {
            if (!lon_present(lon)) continue;
            any_lon = true;
            m.lonmin = std::min(m.lonmin, lon);
            m.lonmax = std::max(m.lonmax, lon);
        }
        for (float lat : {dives.lat1[k], dives.lat2[k]}) {
            if (!lat_present(lat)) continue;
            any_lat = true;
            m.latmin = std::min(m.latmin, lat);
            m.latmax = std::max(m.latmax, lat);
        }
    }
    if (!any_lon || !any_lat) return std::nullopt;

    const float lon_span = m.lonmax - m.lonmin;
    const float lat_span = m.latmax - m.latmin;
    m.lonmin -= 0.1f * lon_span;
    m.lonmax += 0.1f * lon_span;
    m.latmin -= 0.1f * lat_span;
    m.latmax += 0.1f * lat_span;
    widen_to_minimum(m.lonmin, m.lonmax);
    widen_to_minimum(m.latmin, m.latmax);
    return m;
}

void fit_vectors(const DiveTable& dives, int first, int last, float inch_per_cms, char orient,
                 MapLimits& m, qpl::MapFrame& f) {
    float xlo = f.x1in, xhi = f.x2in, ylo = f.y1in, yhi = f.y2in;
    for (int d = std::max(first, 1); d <= std::min(last, MXPR); ++d) {
        const std::size_t k = static_cast<std::size_t>(d - 1);
        if (!pos_present(dives.lon2[k], dives.lat2[k])) continue;
        if (!usable_velocity(dives.flag[k], dives.u[k], dives.v[k])) continue;
        const PagePoint p = us2in(dives.lon2[k], dives.lat2[k], f, m);
        const float x = p.x + inch_per_cms * dives.u[k];
        const float y = p.y + inch_per_cms * dives.v[k];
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
    if (orient == 'X') fit = std::max(fit, (f.y2in - f.y1in) / kFitWidth);
    f.x2in = f.x1in + (f.x2in - f.x1in) / fit;
    f.y2in = f.y1in + (f.y2in - f.y1in) / fit;
}

BathyWindow cut_window(BathyGrid& grid, const MapLimits& m) {
    const int nx = std::min(grid.nx, MXGRID);
    const int ny = std::min(grid.ny, MXGRID);
    const int j1 = std::max(1, trunc_index((m.latmin - grid.lat0) / grid.dlat) + 1);
    const int j2 = std::min(ny, trunc_index((m.latmax - grid.lat0) / grid.dlat) + 2);
    const int i1 = std::max(1, trunc_index((m.lonmin - grid.lon0) / grid.dlon) + 1);
    const int i2 = std::min(nx, trunc_index((m.lonmax - grid.lon0) / grid.dlon) + 2);

    // Rows in increasing order, each moved whole to the front of its new
    // place: every destination lies at or before its source, so the copy
    // needs no second buffer; a row may overlap its own new place (hence
    // memmove) but never a row still to come. A window that starts at the
    // grid's first cell is already in place.
    const int ncols = i2 >= i1 ? i2 - i1 + 1 : 0;
    int k = 0;
    for (int j = j1; j <= j2; ++j) {
        ++k;
        if (ncols > 0 && (k != j || i1 != 1))
            std::memmove(&grid.at(1, k), &grid.at(i1, j), static_cast<std::size_t>(ncols) * sizeof(float));
    }
    BathyWindow w;
    w.nj = k;
    w.ni = k > 0 ? ncols : 0;
    w.lon0 = grid.lon0 + static_cast<float>(i1 - 1) * grid.dlon;
    w.lat0 = grid.lat0 + static_cast<float>(j1 - 1) * grid.dlat;
    w.dlon = grid.dlon;
    w.dlat = grid.dlat;
    return w;
}

PreparedMap prepare_map(const DiveTable& dives, int first, int last, float inch_per_cms,
                        const MapLimits& limits, BathyGrid& grid, char& orient) {
    grid.lon0 = normalize_lon(grid.lon0);
    PreparedMap p;
    p.limits = limits;
    p.frame = qpl::map_size(limits.lonmin, limits.lonmax, limits.latmin, limits.latmax, orient);
    fit_vectors(dives, first, last, inch_per_cms, orient, p.limits, p.frame);
    p.window = cut_window(grid, p.limits);
    return p;
}

}  // namespace track
