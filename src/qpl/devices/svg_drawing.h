// An SVG drawing as a value, for a page that embeds it: the attributes of
// its root element and what the root holds, split from the document the
// SVG device wrote, so nobody else searches or parses SVG text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qpl {

struct SvgDrawing {
    struct Attribute {
        std::string name;
        std::string value;  // as written between its quotes
    };
    std::vector<Attribute> root;  // the root element's attributes, in order
    std::string content;          // everything between the root's start and end tags

    // The attribute of that name; nullptr when the root has none.
    const Attribute* attribute(std::string_view name) const;
};

// The drawing of an SVG document: its first <svg> start tag's attributes
// and what lies between it and the last </svg>. nullopt for a document
// that holds no such element (none, or an empty one, <svg .../>).
std::optional<SvgDrawing> svg_drawing_of(std::string_view document);

}  // namespace qpl
