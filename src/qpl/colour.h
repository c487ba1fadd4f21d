// Colour table, grey ramp and the selection of the current colour.
#pragma once

#include <array>

namespace qpl {

// Shared state block: written by defcol and defgray, read by color and gray.
struct Qplcolor {
    int ncol = 0;
    std::array<float, 64> red{}, green{}, blue{};  // index 0 is entry 1
    int ngray = 0;
    std::array<float, 32> graylev{};               // index 0 is level 1
};
extern Qplcolor qplcolor;

void defcol(int n);
void color(int ic);
void defgray(int n, float g1, float g2);
void gray(int ig);

}  // namespace qpl
