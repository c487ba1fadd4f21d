#include "qpl/pen.h"

#include "qpl/eps.h"
#include "qpl/kit.h"
#include "qpl/plot.h"

namespace qpl {

// Pen codes other than 3 and 2 do nothing on either device, so the screen
// and the paper never disagree about them.
void ploti(float x, float y, int ipen) {
    if (ipen != 2 && ipen != 3) return;
    const FramePoint f = page_to_frame(x, y);
    if (devcom.device == 'S') {
        WindowKit& kit = screen_kit();
        if (ipen == 3)
            kit.move_to(f.xs, f.ys);
        else
            kit.line_to(f.xs, f.ys);
    } else {
        eps::pen(f.xs, f.ys, ipen == 2);
    }
}

// The screen honours the width too, scaled to the window, so that it
// looks like the paper.
void linwid(int iw) {
    if (devcom.device == 'S')
        screen_kit().set_line_width(iw);
    else
        eps::line_width(iw);
}

}  // namespace qpl
