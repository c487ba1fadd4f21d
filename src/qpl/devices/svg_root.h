// The root element of an SVG page as the SVG device writes it: cairo's
// writer does not ask for a nearest-neighbour picture to be shown without
// smoothing, so the device adds that style to the root's start tag, whose
// properties every element inherits, as the document's first bytes pass.
// And the names of the document's surfaces and images, which cairo counts
// over the whole process, numbered within the document.
#pragma once

#include <string>

namespace qpl {

// Asks every image of the document whose first bytes are text to be shown
// without smoothing (image-rendering:pixelated on the root element, added
// to a style it already has). False, text untouched, while it does not yet
// hold all of the root's start tag.
bool style_svg_root(std::string& text);

// Renames cairo's surfaces, images and sources ("surface48", "image53",
// "source7"; each counted over the process, so that a document's names
// would depend on what the process drew before) to their order in the
// document from 1: in their id attributes and in the references to them
// ("#image53"). A document's bytes are then the same whatever else its
// process draws, alone or among many pictures.
void number_svg_ids(std::string& text);

}  // namespace qpl
