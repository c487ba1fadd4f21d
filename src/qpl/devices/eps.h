// The hard-copy writer: the EPS file (or an in-memory capture), its lines
// and their exact number formatting, one writer an object. Coordinates come in as frame points
// (landscape 10 x 8 inches) and are turned into 0.001 inch paper units here.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "qpl/devices/device.h"

namespace qpl::eps {

using Names = Palette;  // RGBnn and GRYnn

struct Output;

// One hard copy's writer: its output (a file or an in-memory capture), the
// buffer its lines gather in, the names defined and the pen. A plot
// context's EPS device owns one.
class Writer {
public:
    Writer();
    // A hard copy still open when its writer goes was cut short: it is
    // incomplete, so it goes.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Creates the first of OUT01.EPS .. OUT99.EPS that does not exist
    // (never replacing a file, even one that appears meanwhile) and makes
    // it the output. Returns its name, or "" when all 99 names exist. A
    // file that cannot be created throws miscli::Error naming it and the
    // reason.
    std::string open_next_file();
    // Makes the file path the output, written under a temporary name and
    // put in place by close() (miscli::AtomicFile); creation errors throw.
    void open_file(const std::string& path);
    // Makes an in-memory text the output.
    void open_capture();
    bool is_open() const;
    // Writes out what is buffered and closes the output (nothing when none
    // is open). A capture's text is kept for take_capture.
    void close();
    // The text of the last closed (or the open) capture, handed over.
    std::string take_capture();

    // The line groups of a hard copy.
    void prologue();
    void standard_colours();
    // "/RGBnn { r g b setrgbcolor} def"; components shown in 0..1.
    void colour_def(Names names, int index, float r, float g, float b);
    // True when that name has been defined in the current output.
    bool defined(Names names, int index) const;
    void select(Names names, int index);
    void line_width(int width);
    // Pen move (draw false) or draw to frame point (xs, ys).
    void pen(float xs, float ys, bool draw);
    // A filled polygon of frame points, clamped to the paper.
    void polygon(std::span<const float> xs, std::span<const float> ys);
    void trailer();

private:
    std::unique_ptr<Output> out_;
};

// Paper units (0.001 inch) of a frame point, nearest integers, unclamped
// (as floats, so far-off points do not overflow).
struct PaperPoint {
    float x;
    float y;
};
PaperPoint to_paper(float xs, float ys);

// Width of the field a pen coordinate gets: lead 1 for X, 2 for Y.
int field_width(int v, int lead);

// Pen coordinates are kept within this many units of the origin (just
// under ten thousand inches) by cutting segments at that box: there the
// field widths stay below 10 and every line is plain integers.
inline constexpr double kPenLimit = 9'999'000.0;

}  // namespace qpl::eps
