// Colour table, grey ramp and the selection of the current colour.
#pragma once

#include <array>
#include <cstdint>

#include "qpl/devices/device.h"

namespace qpl {

// Shared state block: written by defcol and defgray, read by color and gray.
struct Qplcolor {
    int ncol = 0;
    std::array<float, 64> red{}, green{}, blue{};  // index 0 is entry 1
    int ngray = 0;
    std::array<float, 32> graylev{};               // index 0 is level 1
};
extern Qplcolor qplcolor;

// Builds the colour table of 3, 6, 12 or 24 entries (the fewest that
// hold n) from the colour wheel, and gives the device its names.
void defcol(int n);
// Selects colour ic (0 black, 1..ncol the table, any other white).
void color(int ic);
// Builds n grey levels from g1 to g2.
void defgray(int n, float g1, float g2);
// Selects grey level ig.
void gray(int ig);

// What a selection (color: Palette::rgb, gray: Palette::gry) shows on
// paper, for the devices that draw the page (the EPS writer and the
// picture files): the name it selects there and that name's components.
// An invalid colour index is white (name 99); grey level 0 and below is
// black (name 0), above ngray the last level.
struct PaperColour {
    int name;
    float r, g, b;
};
PaperColour paper_colour(Palette palette, int index);
// What colour index shows on paper once defcol(n) has built the table,
// without a plot open (for files that give the map's colours elsewhere):
// 0 black, an index outside the table white, as paper_colour.
PaperColour table_colour(int n, int index);
// The components behind a name of the hard copy (0 black, 99 white).
PaperColour named_colour(Palette palette, int name);
// What it shows on the screen, as the kit colour r + 256 g + 65536 b: an
// invalid colour index is white; grey level 0 is white, levels outside
// 1..ngray black.
std::uint32_t screen_colour(Palette palette, int index);

}  // namespace qpl
