// The one interface of an output device: what every drawing call of the
// plot library needs from the window, the EPS writer or a picture file.
// Coordinates arrive as frame points (the landscape 10 x 8 inch frame of
// the window; plot.h turns page inches into them), widths in 0.001 inch.
#pragma once

#include <span>
#include <string>

namespace qpl {

// The two families of colour names: the colour table (with 0 black and 99
// white) and the grey levels.
enum class Palette { rgb, gry };

// Where a plot goes and how large.
struct PlotTarget {
    char orient = 'Y';     // 'X' landscape, anything else portrait
    std::string path;      // a file device's output; "" for its own naming
    int width_px = 1058;   // picture devices: pixels of the whole picture
    int height_px = 894;
    // Picture files: show the drawing rather than the page, the bounding
    // box of everything drawn plus a margin of 2 % of its larger side (a
    // raster picture scales it into its size, centred on white; a vector
    // file's page becomes that box).
    bool fit_drawing = false;
    std::string* text = nullptr;  // a vector page kept here instead of in the file at path
};

class Device {
public:
    virtual ~Device() = default;

    // Starts a plot. Returns false, after one console line, when the device
    // has nowhere to put it; a failure that ends the program throws
    // miscli::Error.
    virtual bool open(const PlotTarget& target) = 0;
    virtual bool is_open() const = 0;
    // Ends the plot: a file is completed and in place, a window closed.
    virtual void finish() = 0;

    // A colour name gets its components (0..1). Only devices that keep
    // named colours (the EPS writer) need it.
    virtual void define_colour(Palette, int /*index*/, float /*r*/, float /*g*/, float /*b*/) {}
    // Selects colour index (as color or gray got it) for later lines and
    // fills; the device resolves it by its own rules.
    virtual void select_colour(Palette palette, int index) = 0;
    virtual void line_width(int width) = 0;
    // Moves (draw false) or draws the pen to a frame point.
    virtual void pen(float xs, float ys, bool draw) = 0;
    // Fills the polygon of frame points (closed implicitly; edges may
    // cross) in the current colour.
    virtual void fill(std::span<const float> xs, std::span<const float> ys) = 0;
};

}  // namespace qpl
