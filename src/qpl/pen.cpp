// The pen primitives of a plot context: every line of the picture goes
// through ploti.
#include "qpl/plot.h"

namespace qpl {

// Pen codes other than 3 and 2 do nothing on any device, so the screen
// and the paper never disagree about them.
void Plot::ploti(float x, float y, int ipen) {
    if (ipen != 2 && ipen != 3) return;
    const FramePoint f = page_to_frame(x, y);
    current_device().pen(f.xs, f.ys, ipen == 2);
}

// The screen honours the width too, scaled to the window, so that it
// looks like the paper.
void Plot::linwid(int iw) { current_device().line_width(iw); }

}  // namespace qpl
