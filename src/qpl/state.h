// The state blocks of one plot context (qpl::Plot): what a plot's drawing
// calls leave behind for the next ones, each block written by its own
// routines and owned by the context, never shared between contexts.
#pragma once

#include <array>

#include "qpl/devices/page.h"
#include "qpl/devices/registry.h"

namespace qpl {

// Written only by plopen, read by every drawing call.
struct Devcom {
    DeviceKind device = DeviceKind::screen;           // the kind of the open plot's device
    Orientation orient = Orientation::portrait;
};

// Written by defcol and defgray, read by color and gray; the devices read
// it through the reference their plot hands them (PlotTarget::colours).
struct Qplcolor {
    int ncol = 0;
    std::array<float, 64> red{}, green{}, blue{};  // index 0 is entry 1
    int ngray = 0;
    std::array<float, 32> graylev{};               // index 0 is level 1
};

inline constexpr int kMaxCodes = 132;

// The code list of the text most recently converted.
struct Ajust {
    int ncodes = 0;
    std::array<int, kMaxCodes> codes{};
};

// The current font offset (0, 120, 240 or 312).
struct Ofset {
    int offset = 0;
};

// Where the last text ended; a text given a coordinate of 999 or more
// continues there.
struct Letend {
    float x = 0.0f;
    float y = 0.0f;
};

}  // namespace qpl
