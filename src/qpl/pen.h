// Pen primitives: every line of the picture goes through ploti.
#pragma once

namespace qpl {

// Moves (ipen 3) or draws (ipen 2) the pen to page point (x, y), inches.
void ploti(float x, float y, int ipen);
// Line width of later lines, in 0.001 inch.
void linwid(int iw);

}  // namespace qpl
