// Filled arrows between two page points, clipped whole to a fixed box.
#pragma once

namespace track {

// Fills the arrow from tail (x1, y1) to tip (x2, y2), inches, in the
// current colour, with arrow style 1..3. The clip box is fixed by the
// orientation of the first call ('X' landscape box, else portrait) for the
// rest of the run; an arrow reaching outside it, or shorter than 0.001 inch,
// is left out.
void p_vect(float x1, float y1, float x2, float y2, int style, char orient);

// The box an arrow must lie in whole, page inches.
struct ArrowClip {
    float x0, y0, x1, y1;  // left, bottom, right, top
};

// The box p_vect clips to now: the one its first call fixed, or, before
// any call, the one a first call with orient would fix (nothing is fixed
// by asking).
ArrowClip arrow_clip(char orient);

// Whether p_vect draws the arrow from (x1, y1) to (x2, y2) within box:
// both ends inside it (edges included) and at least 0.001 inch long.
bool arrow_kept(const ArrowClip& box, float x1, float y1, float x2, float y2);

// Forgets the clip box, so the next call fixes it again (tests only).
void p_vect_reset();

}  // namespace track
