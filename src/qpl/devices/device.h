// The one interface of an output device: what every drawing call of the
// plot library needs from the window, the EPS writer or a picture file.
// Coordinates arrive as frame points (the landscape 10 x 8 inch frame of
// the window; plot.h turns page inches into them), widths in 0.001 inch.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qpl/devices/page.h"

namespace qpl {

struct Qplcolor;

// The two families of colour names: the colour table (with 0 black and 99
// white) and the grey levels.
enum class Palette { rgb, gry };

// The largest side of a picture of pixels, either way: a width alone
// whose shape would make the picture taller gets both sides scaled down
// to fit (the shape kept).
inline constexpr int kLargestPictureSide = 10000;

// Where a plot goes and how large.
struct PlotTarget {
    Orientation orient = Orientation::portrait;
    // The colour table of the plot's context, which colour indexes are
    // resolved by (colour.h); it outlives the plot.
    const Qplcolor* colours = nullptr;
    std::string path;      // a file device's output; "" for its own naming
    int width_px = 1058;   // picture devices: pixels of the whole picture
    int height_px = 894;   // 0: the height that keeps the shape of what the picture shows,
                           // within kLargestPictureSide
    // Picture files: show the drawing rather than the page, the bounding
    // box of everything drawn plus a margin of 2 % of its larger side (a
    // raster picture scales it into its size, centred on white; a vector
    // file's page becomes that box).
    bool fit_drawing = false;
    std::string* text = nullptr;  // a vector page kept here instead of in the file at path
};

// The cells of a picture, handed out a row at a time: a device reads them
// when it paints the picture, which may be as late as the end of the plot
// (a picture fitted to its drawing learns its pixels only then), so what
// they are made from must live until the plot ends. A picture of a large
// grid never needs to be held whole in memory.
class CellRows {
public:
    virtual ~CellRows() = default;
    // The colour indexes of cells c0 .. c0 + out.size() - 1 of row r, all
    // within the picture.
    virtual void row(int r, int c0, std::span<std::uint8_t> out) const = 0;
    // No index is above this: a writer packs the cells into the fewest bits
    // that hold it, without reading them all first.
    virtual std::uint8_t largest() const { return 255; }
};

// The bits a packed cell takes (1, 2, 4 or 8) when no index is above
// largest.
constexpr int bits_for(std::uint8_t largest) { return largest < 2 ? 1 : largest < 4 ? 2 : largest < 16 ? 4 : 8; }

// Packs values (each below 1 << bits) into out, bits each, the first in
// the highest bits of its byte, as PNG and PDF pictures store their rows;
// out holds (values.size() * bits + 7) / 8 bytes.
void pack_row(std::span<const std::uint8_t> values, int bits, unsigned char* out);

// Cells held in memory, columns a row, row after row; a cell beyond them
// is 0.
std::shared_ptr<const CellRows> stored_cells(int columns, std::vector<std::uint8_t> cells);

// The cells of a picture, whatever it is laid on: columns by rows bytes,
// each a colour index of palette (resolved as select_colour resolves it),
// read until the plot ends (CellRows).
struct PictureCells {
    int columns = 0;
    int rows = 0;
    std::shared_ptr<const CellRows> cells;
    Palette palette = Palette::gry;
};

// A picture of cells laid on the frame as a grid of parallelograms (in
// practice rectangles, turned with the page) and shown only inside an
// axis-parallel clip rectangle. Every point is a frame point; row 0 of the
// cells is the one at the origin.
struct CellImage : PictureCells {
    // The outer corner of cell (0, 0), and the steps to the next column
    // and to the next row: cell (c, r) covers origin + c * column + r * row
    // up to one step further each way.
    float x0 = 0.0f, y0 = 0.0f;
    float column_dx = 0.0f, column_dy = 0.0f;
    float row_dx = 0.0f, row_dy = 0.0f;
    // Two opposite corners of the clip rectangle.
    float clip_x1 = 0.0f, clip_y1 = 0.0f, clip_x2 = 0.0f, clip_y2 = 0.0f;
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

    // From how many rectangles per cell on the device would rather paint
    // cells as one CellImage than as that many rectangle fills: what a
    // cell of a picture costs it against what a rectangle costs. Infinity
    // (the default) for a device that prefers its fills (the hard copy,
    // the window): it is never offered a picture, so nobody builds one.
    virtual double picture_rectangles_per_cell() const {
        return std::numeric_limits<double>::infinity();
    }
    // Paints the cells, each in its colour and without smoothing between
    // them, over what is drawn so far; the current colour stays as it was.
    // Returns false, having drawn nothing, when the device does not take
    // pictures: the caller then draws the cells as fills.
    virtual bool cell_image(const CellImage& /*image*/) { return false; }
};

}  // namespace qpl
