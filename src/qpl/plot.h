// One plot context: the plot library's state (the blocks of state.h), the
// device of the open plot and the window kit, in one object its caller
// creates and owns. Every drawing call goes through it: a plot is opened
// on the screen window, as the next free hard-copy file OUTnn.EPS or as a
// named picture file, drawn into, and closed. Two contexts share nothing,
// so they may draw at the same time on two threads.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qpl/devices/page.h"
#include "qpl/devices/registry.h"
#include "qpl/devices/svg_drawing.h"
#include "qpl/fill.h"
#include "qpl/font/kept_text.h"
#include "qpl/state.h"

namespace qpl {

class WindowKit;

// Page inches to frame (landscape 10 x 8) coordinates.
struct FramePoint {
    float xs;
    float ys;
};

class Plot {
public:
    // kit: the window backend of this context (not owned; tests give their
    // own). Without one, the context chooses when the screen is first
    // needed: the SDL window when a display that shows windows to a person
    // can be opened, else the console.
    explicit Plot(WindowKit* kit = nullptr);
    ~Plot();
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;

    // The state blocks, each written by its own routines below.
    Devcom devcom;
    Qplcolor qplcolor;
    Ajust ajust;
    Ofset ofset;
    Letend letend;

    // --- Lifecycle ---
    // Opens a plot on the device of kind: the window for the screen, else
    // the next free OUT01.EPS .. OUT99.EPS (also for a file kind), writing
    // " Open OUTnn.EPS" on the console. Returns false, after one console
    // line, when all 99 hard-copy names are taken: nothing is opened then
    // and devcom keeps the previous plot's. A plot still open is ended first.
    bool plopen(DeviceKind device, Orientation orient);
    // Opens a plot that goes to the file path on a fresh device of make
    // (registry.h), the format the caller chose for that name. The file is
    // written under a temporary name and appears under its own only when
    // the plot is closed complete. Nothing goes to the console. A file that
    // cannot be made throws miscli::Error. width_px and height_px: the size
    // of a picture (PNG, WebP) in pixels (height 0: the shape of what it
    // shows); fit_drawing: a picture file shows
    // the drawing rather than the page (PlotTarget).
    void plopen_file(DeviceFactory make, const std::string& path, Orientation orient, int width_px,
                     int height_px, bool fit_drawing = false);
    // Opens a plot drawn as an SVG page kept in memory: what plopen_file
    // writes into a file ending in .svg, but for the number cairo gives
    // each surface it makes (id="surfaceN", counted over the process).
    // name only labels a failure (miscli::Error), as the file's name would.
    void plopen_svg_memory(const std::string& name, Orientation orient);
    // Ends that plot (as plclosnow) and hands its drawing over (nullopt
    // when the page holds none, svg_drawing_of).
    std::optional<SvgDrawing> plclose_svg_memory();
    // A hard-copy plot whose lines go to memory instead of a file, without
    // the "Open" line, so tests can read back exactly what the EPS writer
    // wrote.
    void plopen_capture(Orientation orient);
    // Ends that plot (as plclosnow); returns the whole text written, lines
    // ending in '\n'.
    std::string plclose_capture();
    // On the screen: asks the operator to close the window and waits; then
    // as plclosnow.
    void plclose();
    // Ends the plot at once: finishes and closes the hard copy, or the
    // window.
    void plclosnow();
    // Gets the screen ready before its first plopen: chooses the window
    // kit and lets it do its slow set-up (display connection, fonts) now.
    // For moments when the program waits for the operator anyway; calling
    // it again does nothing.
    void plprepare();

    // --- Pen (every line of the picture goes through ploti) ---
    // Moves (ipen 3) or draws (ipen 2) the pen to page point (x, y), inches.
    void ploti(float x, float y, int ipen);
    // Line width of later lines, in 0.001 inch.
    void linwid(int iw);

    // --- Texts kept apart ---
    // While sink is set, every text that letter() draws becomes a new
    // entry of sink, with the colour and line width it would have been
    // drawn in, and none of it reaches the device; nullptr draws texts
    // again. The caller keeps sink alive while it is set.
    void keep_texts_apart(std::vector<KeptText>* sink);
    // Brackets one text's strokes (letter() calls them).
    void begin_text();
    void end_text();

    // --- Colour ---
    // Builds the colour table of 3, 6, 12 or 24 entries (the fewest that
    // hold n) from the colour wheel, and gives the device its names.
    void defcol(int n);
    // Selects colour ic (0 black, 1..ncol the table, any other white).
    void color(int ic);
    // Builds n grey levels from g1 to g2.
    void defgray(int n, float g1, float g2);
    // Selects grey level ig.
    void gray(int ig);

    // --- Fill ---
    // Fills the polygon of the vertices (x[i], y[i]), page inches; x and y
    // have the same length. More than MXPQ vertices end the plot and the
    // program.
    void shade(std::span<const float> x, std::span<const float> y);
    // Fills the axis-parallel rectangle between two opposite corners.
    void shaderect(float x1, float y1, float x2, float y2);
    // From how many rectangles per cell the device of the open plot would
    // rather paint a picture of the cells than the rectangles (Device::
    // picture_rectangles_per_cell); infinity when it takes no pictures, and
    // a caller draws the cells with shade and need not build a picture.
    double picture_rectangles_per_cell();
    // Paints the picture on the device of the open plot, the current colour
    // unchanged. Returns false, having drawn nothing, when the device takes
    // no pictures.
    bool shade_cells(const CellPicture& picture);

    // --- Prompts in the window's prompt strip ---
    // Writes text in the prompt strip, over what it held.
    void scrtxt(std::string_view text);
    // Shows the prompt with a colon and returns the first key pressed in
    // the window ('K' for a mouse click). On a hard copy returns answer
    // unchanged.
    char getchar(std::string_view prompt, char answer);

    // The device every drawing call goes to: the open plot's (the window
    // before any plot).
    Device& current_device();
    // The window kit of this context, chosen on first use and kept.
    WindowKit& screen_kit();

    // Inline: every vertex of every fill passes here.
    FramePoint page_to_frame(float x, float y) const {
        const PlanePoint<float> f = qpl::page_to_frame(is_landscape(devcom.orient), x, y);
        return {f.x, f.y};
    }

private:
    // Ends whatever plot is open, on the file device or the window.
    void close_any();
    // Opens the plot on target: on the window for the screen, else on a
    // fresh device of make. False as Device::open.
    bool open_device(DeviceKind kind, DeviceFactory make, PlotTarget& target);

    WindowKit* kit_;                       // the window backend, once chosen
    std::unique_ptr<WindowKit> own_kit_;   // the one this context chose itself
    std::unique_ptr<Device> device_;       // the open (or last) plot's file device
    // The page of a plot kept in memory (plopen_svg_memory, plopen_capture).
    std::string memory_page_;
    // Texts kept apart: where they go, whether one is being stroked, and
    // the selection and width of the lines they would be drawn with.
    std::vector<KeptText>* kept_texts_ = nullptr;
    bool in_text_ = false;
    Palette palette_ = Palette::rgb;
    int colour_index_ = 0;
    int width_ = 0;
    // The work buffers of a fill's converted vertices.
    std::array<float, MXPQ> fill_x_{}, fill_y_{};
};

}  // namespace qpl
