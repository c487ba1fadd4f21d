// Plot lifecycle: a plot is opened on the screen window (kScreenCode), as
// the next free hard-copy file OUTnn.EPS (kHardCopyCode) or as a named
// picture file, drawn into, and closed. The device and orientation codes
// live in devcom and route every drawing call to the device
// (current_device); what a code stands for is the device table's
// (registry.h).
#pragma once

#include <string>

#include "qpl/devices/page.h"
#include "qpl/devices/registry.h"

namespace qpl {

// Shared state block: written only by plopen, read by every drawing call.
struct Devcom {
    char device = kScreenCode;  // the code of the open plot's device (registry.h)
    char orient = 'Y';          // 'X' landscape, anything else portrait
};
extern Devcom devcom;

// Opens a plot on the device of code: the window for a screen device's
// code, else the next free OUT01.EPS .. OUT99.EPS (also for a code of no
// device, or of one that writes only named files), writing " Open
// OUTnn.EPS" on the console. Returns false, after one console line, when
// all 99 hard-copy names are taken: nothing is opened then and devcom
// keeps the previous plot's codes. A plot still open is ended first.
bool plopen(char device, char orient);
// Opens a plot that goes to the file path in the format its extension
// names (registry.h: .eps, .pdf, .svg, .png, any case). The file is
// written under a temporary name and appears under its own only when the
// plot is closed complete. Nothing goes to the console. A name without a
// known extension, or a file that cannot be made, throws miscli::Error.
// width_px and height_px: the size of a picture (PNG, WebP) in pixels;
// fit_drawing: a picture file shows the drawing rather than the page
// (PlotTarget).
void plopen_file(const std::string& path, char orient, int width_px, int height_px, bool fit_drawing = false);
// Opens a plot drawn as an SVG page kept in memory: the text plopen_file
// writes into a file ending in .svg, but for the number cairo gives each
// surface it makes (id="surfaceN", counted over the run). name only
// labels a failure (miscli::Error), as the file's name would.
void plopen_svg_memory(const std::string& name, char orient);
// Ends that plot (as plclosnow) and returns its SVG text.
std::string plclose_svg_memory();
// On the screen: asks the operator to close the window and waits; then as
// plclosnow.
void plclose();
// Ends the plot at once: finishes and closes the hard copy, or the window.
void plclosnow();

// Gets the screen device ready before its first plopen: chooses the window
// backend and lets it do its slow set-up (display connection, fonts) now.
// For moments when the program waits for the operator anyway; calling it
// again does nothing.
void plprepare();

// The device every drawing call goes to: the one devcom.device names (the
// hard copy for a code no device has).
Device& current_device();

// Page inches to frame (landscape 10 x 8) coordinates, by devcom.orient.
struct FramePoint {
    float xs;
    float ys;
};
// Inline: every vertex of every fill passes here.
inline FramePoint page_to_frame(float x, float y) {
    const PlanePoint<float> f = page_to_frame(is_landscape(devcom.orient), x, y);
    return {f.x, f.y};
}

}  // namespace qpl
