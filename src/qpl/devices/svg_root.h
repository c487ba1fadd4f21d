// The root element of an SVG page as the SVG device writes it: cairo's
// writer does not ask for a nearest-neighbour picture to be shown without
// smoothing, so the device adds that style to the root's start tag, whose
// properties every element inherits, as the document's first bytes pass.
#pragma once

#include <string>

namespace qpl {

// Asks every image of the document whose first bytes are text to be shown
// without smoothing (image-rendering:pixelated on the root element, added
// to a style it already has). False, text untouched, while it does not yet
// hold all of the root's start tag.
bool style_svg_root(std::string& text);

}  // namespace qpl
