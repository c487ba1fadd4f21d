// What a colour index shows: on paper and on the screen, by a plot
// context's colour table and grey ramp (Qplcolor, built by Plot::defcol
// and Plot::defgray), and by the table defcol builds, without a plot.
#pragma once

#include <array>
#include <cstdint>

#include "qpl/devices/device.h"
#include "qpl/state.h"

namespace qpl {

// What a selection (color: Palette::rgb, gray: Palette::gry) shows on
// paper, for the devices that draw the page (the EPS writer and the
// picture files): the name it selects there and that name's components.
// An invalid colour index is white (name 99); grey level 0 and below is
// black (name 0), above ngray the last level.
struct PaperColour {
    int name;
    float r, g, b;
};
PaperColour paper_colour(const Qplcolor& qplcolor, Palette palette, int index);
// What colour index shows on paper once defcol(n) has built the table,
// without a plot open (for files that give the map's colours elsewhere):
// 0 black, an index outside the table white, as paper_colour.
PaperColour table_colour(int n, int index);
// The components behind a name of the hard copy (0 black, 99 white).
PaperColour named_colour(const Qplcolor& qplcolor, Palette palette, int name);
// The brightness (0 black, 1 white) of level i (1..n) of the grey ramp
// that defgray(n, g1, g2) builds.
float grey_level(int n, float g1, float g2, int i);
// What it shows on the screen, as the kit colour r + 256 g + 65536 b: an
// invalid colour index is white; grey level 0 is white, levels outside
// 1..ngray black.
std::uint32_t screen_colour(const Qplcolor& qplcolor, Palette palette, int index);

}  // namespace qpl
