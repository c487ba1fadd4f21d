// Bathymetry shading: the map frame filled black (land, no data), then the
// water painted in grey depth classes, one rectangle per run of cells, or,
// on a device that paints pictures of cells and for a grid of many short
// runs, as one picture with a pixel per cell.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "qpl/devices/device.h"
#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "track/model/grid.h"
#include "track/map/map_prep.h"
#include "track/map/us2in.h"

namespace track {

// Paints on plot the window w (compacted at the start of grid) into the frame f
// showing the limits m. Class k (1-based) holds the cells deeper than
// levels[k - 1]; levels increase, and later classes paint over earlier
// ones. Leaves grey level levels.size() selected.
//
// On a device that paints pictures of cells, the cells go out as one
// picture instead, each cell the grey of its class (black for none) from
// its centre half a spacing each way, cut at the map's limits as the
// rectangles are, when the rectangles would number at least
// picture_rectangles_per_cell per cell: by default the device's own share
// (Plot::picture_rectangles_per_cell, where a picture costs it no more than
// the rectangles); 0 for a picture whenever the device takes one, infinity
// for none. Returns which way it went.
enum class ShadingWay { rectangles, picture };

// The brightness (0 black, 1 white) the shading paints class k (1-based)
// of `classes` in: half grey for the shallowest, white for the deepest.
float depth_class_grey(int classes, int k);
ShadingWay pix_cnt(qpl::Plot& plot, const BathyGrid& grid, const BathyWindow& w, std::span<const float> levels,
                   const qpl::MapFrame& f, const MapLimits& m,
                   std::optional<double> picture_rectangles_per_cell = std::nullopt);

// The class of every cell of the window (the last k whose level its depth
// is above, 0 for none; at most 255 levels), as a picture reads them: w.ni
// a row, the window's northmost row first, found when a row is asked for.
// Reads the grid until the plot ends: the grid must live that long.
std::shared_ptr<const qpl::CellRows> cell_classes(const BathyGrid& grid, const BathyWindow& w,
                                                  std::span<const float> levels);

// The number of rectangles the shading of the window paints: the runs of
// cells above each level along each row; counting stops once limit is
// reached (the number then returned is at least limit).
long long shading_runs(const BathyGrid& grid, const BathyWindow& w, std::span<const float> levels,
                       long long limit = std::numeric_limits<long long>::max());

}  // namespace track
