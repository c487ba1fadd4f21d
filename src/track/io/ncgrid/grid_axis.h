// One coordinate axis of a gridded file (longitudes or latitudes) turned
// into the cells a map needs: the spacing taken from the two ends as the
// text grid takes it, the window of cells around the map (one cell beyond
// each edge), the seam of a longitude axis that goes round the world,
// thinning by a whole-number stride to at most MXGRID cells, and
// nearest-neighbour resampling of unevenly spaced coordinates.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "track/model/grid.h"

namespace track {

enum class Cover { inside, partly, outside };

struct AxisPlan {
    // Centre of the block's first cell and the spacing of its cells, both
    // growing eastward or northward whatever the file's order.
    float first = 0.0f, step = 0.0f;
    // File index (0-based, in the file's own order) of each block cell.
    std::vector<std::size_t> src;
    int stride = 1;          // whole-number thinning of the even spacing
    bool resampled = false;  // uneven coordinates put on an even spacing
    bool seam = false;       // the block runs across the file's seam
    Cover cover = Cover::inside;
};

// True when the values are all finite and strictly increase or strictly
// decrease (the only coordinates a grid can be read along).
bool monotonic(std::span<const double> coord);

// Coordinates the cells can be placed by: monotonic, within kMaxDegrees of
// 0 and at least kMinSpacing times their size (and kMinSpacing degrees)
// apart, so that 32-bit reals keep them apart and finite; nullopt when they are, else what is wrong with them, to
// follow "the longitudes of z (lon) ".
inline constexpr double kMaxDegrees = 10000.0;
inline constexpr double kMinSpacing = 1e-6;
std::optional<std::string> axis_fault(std::span<const double> coord);

// Coordinates within this fraction of a spacing of an even line count as
// evenly spaced (values stored as 32-bit reals miss it by far less).
inline constexpr double kEvenTolerance = 0.1;

// The cells of an axis with coordinates coord (monotonic, at least 2) for a
// map from lo to hi (lo <= hi). For longitudes the first value is brought
// into -180..180 (and moved a whole turn where that covers more of the map),
// and an axis that goes round the world is read across its seam; latitudes
// are taken as they are. Even axes follow the text grid's window exactly;
// max_cells is the storage's limit.
AxisPlan plan_axis(std::span<const double> coord, float lo, float hi, bool longitude,
                   int max_cells = MXGRID);

}  // namespace track
