// The window kit: the operations the screen device needs from a windowing
// and drawing layer. Every kit is the screen device of the plot context
// that chose it (Plot::screen_kit): the drawing calls reach it through the
// device interface, turned here into the kit's own operations.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "qpl/devices/device.h"

namespace qpl {

// A message from the window. type 1: key press, key = character code (0 for
// a key that produces no character); 4: mouse button press; 9: close request.
struct KitMessage {
    int type = 0;
    int window = 0;  // 0 = the main window
    int key = 0;
};

inline constexpr int kMsgKey = 1;
inline constexpr int kMsgMouse = 4;
inline constexpr int kMsgClose = 9;

class WindowKit : public Device {
public:
    // The device interface, in kit operations: a plot opens a fresh window,
    // colours follow the screen's rules (colour.h), pen codes become moves
    // and lines, and fills of fewer than three vertices enclose nothing.
    bool open(const PlotTarget& target) final;
    bool is_open() const final { return window_open_; }
    void finish() final;
    void select_colour(Palette palette, int index) final;
    void line_width(int width) final { set_line_width(width); }
    void pen(float xs, float ys, bool draw) final;
    void fill(std::span<const float> xs, std::span<const float> ys) final;

    // Opens the main window "QPL Graphics": drawing area the whole window,
    // user units x 0..10 and y 0..8 upward, solid fills, colours as
    // r + 256 g + 65536 b; the background is white and the colour black.
    virtual void open_window() = 0;
    virtual void set_colour(std::uint32_t rgb) = 0;
    // Line width in 0.001 inch of the 10 x 8 inch frame.
    virtual void set_line_width(int width) = 0;
    virtual void move_to(float x, float y) = 0;
    virtual void line_to(float x, float y) = 0;
    // Fills the polygon (edges may cross) in the current colour.
    virtual void fill_polygon(std::span<const float> x, std::span<const float> y) = 0;
    // Window units: 0..10000 across from the left, 0..10000 down from the top.
    virtual void clear_area(int x1, int y1, int x2, int y2) = 0;
    virtual void out_text(int x, int y, std::string_view text) = 0;
    // The caller waits for a key next (the console answers an empty line
    // with a blank key then, and with a close request otherwise).
    virtual void enable_messages() = 0;
    // Shows what was drawn and waits for the next message.
    virtual KitMessage wait_message() = 0;
    // Makes everything drawn so far visible without waiting.
    virtual void flush() = 0;
    virtual void close_window() = 0;

private:
    bool window_open_ = false;
    const Qplcolor* colours_ = nullptr;  // the colour table of the plot on the window
};

// The backends. make_sdl_kit returns nullptr when no real display opens.
std::unique_ptr<WindowKit> make_sdl_kit();
std::unique_ptr<WindowKit> make_console_kit();

}  // namespace qpl
