// A text stroked apart from the drawing: what letter() draws while a plot
// keeps its texts apart (Plot::keep_texts_apart), for a page that places
// its lettering itself, for instance at the same size on the screen at any
// zoom.
#pragma once

#include <vector>

#include "qpl/colour.h"

namespace qpl {

// One move (draw false) or draw of the pen, page inches.
struct TextStep {
    float x;
    float y;
    bool draw;
};

struct KeptText {
    PaperColour colour{0, 0.0f, 0.0f, 0.0f};  // what the selection shows on paper
    int width = 0;                             // line width, 0.001 inch
    std::vector<TextStep> steps;
};

}  // namespace qpl
