// Filled arrows between two page points, clipped whole to a box.
#pragma once

#include "qpl/devices/page.h"

namespace qpl {
class Plot;
}

namespace track {

// The box an arrow must lie in whole, page inches.
struct ArrowClip {
    float x0, y0, x1, y1;  // left, bottom, right, top
};

// The box of a page of that orientation: a tenth of an inch inside it.
ArrowClip arrow_clip(qpl::Orientation orient);

// Fills the arrow from tail (x1, y1) to tip (x2, y2), inches, on plot in
// the current colour, with arrow style 1..3. An arrow reaching outside
// box, or shorter than 0.001 inch, is left out.
void p_vect(qpl::Plot& plot, float x1, float y1, float x2, float y2, int style, const ArrowClip& box);

// Whether p_vect draws the arrow from (x1, y1) to (x2, y2) within box:
// both ends inside it (edges included) and at least 0.001 inch long.
bool arrow_kept(const ArrowClip& box, float x1, float y1, float x2, float y2);

}  // namespace track
