// The pen primitives of a plot context: every line of the picture goes
// through ploti.
#include "qpl/plot.h"

namespace qpl {

// Pen codes other than 3 and 2 do nothing on any device, so the screen
// and the paper never disagree about them.
void Plot::ploti(float x, float y, int ipen) {
    if (ipen != 2 && ipen != 3) return;
    if (in_text_) {
        kept_texts_->back().steps.push_back({x, y, ipen == 2});
        return;
    }
    const FramePoint f = page_to_frame(x, y);
    current_device().pen(f.xs, f.ys, ipen == 2);
}

// The screen honours the width too, scaled to the window, so that it
// looks like the paper.
void Plot::linwid(int iw) {
    width_ = iw;
    current_device().line_width(iw);
}

void Plot::keep_texts_apart(std::vector<KeptText>* sink) {
    kept_texts_ = sink;
    in_text_ = false;
}

void Plot::begin_text() {
    if (!kept_texts_) return;
    kept_texts_->push_back({paper_colour(qplcolor, palette_, colour_index_), width_, {}});
    in_text_ = true;
}

void Plot::end_text() { in_text_ = false; }

}  // namespace qpl
