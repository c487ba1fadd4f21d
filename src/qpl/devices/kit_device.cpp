// The screen device in window-kit operations, shared by every kit backend
// (the window, its console stand-in and the scripted test kit).
#include "qpl/colour.h"
#include "qpl/devices/kit.h"

namespace qpl {

bool WindowKit::open(const PlotTarget& target) {
    colours_ = target.colours;
    open_window();
    window_open_ = true;
    return true;
}

void WindowKit::finish() {
    if (!window_open_) return;
    window_open_ = false;
    close_window();
}

void WindowKit::select_colour(Palette palette, int index) {
    if (colours_) set_colour(screen_colour(*colours_, palette, index));
}

void WindowKit::pen(float xs, float ys, bool draw) {
    if (draw)
        line_to(xs, ys);
    else
        move_to(xs, ys);
}

void WindowKit::fill(std::span<const float> xs, std::span<const float> ys) {
    // Fewer than three vertices enclose nothing: nothing to fill.
    if (xs.size() >= 3 && ys.size() >= 3) fill_polygon(xs, ys);
}

}  // namespace qpl
