// Bathymetry shading: the map frame filled black (land, no data), then the
// water painted in grey depth classes, one rectangle per run of cells.
#pragma once

#include <span>

#include "qpl/frame/mapframe.h"
#include "track/model/grid.h"
#include "track/map/map_prep.h"
#include "track/map/us2in.h"

namespace track {

// Paints the window w (compacted at the start of grid) into the frame f
// showing the limits m. Class k (1-based) holds the cells deeper than
// levels[k - 1]; levels increase, and later classes paint over earlier
// ones. Leaves grey level levels.size() selected.
void pix_cnt(const BathyGrid& grid, const BathyWindow& w, std::span<const float> levels,
             const qpl::MapFrame& f, const MapLimits& m);

}  // namespace track
