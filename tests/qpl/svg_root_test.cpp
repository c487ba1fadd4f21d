// The style the SVG device adds to its page's root element so that
// pictures of cells show without smoothing: put on the root's start tag
// alone, joined to a style it already has, and only once the start tag has
// arrived whole. And the names cairo counts over the process, numbered
// within their document.
#include "qpl/devices/svg_root.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SvgRoot, TheRootTagAloneTakesTheStyle) {
    const struct {
        const char* start;  // the document's first bytes
        bool styled;
        const char* after;  // the bytes afterwards
    } cases[] = {
        {"", false, ""},
        {"<?xml version=\"1.0\"?>\n", false, "<?xml version=\"1.0\"?>\n"},
        // The start tag not yet whole: nothing to do until it is.
        {"<?xml version=\"1.0\"?>\n<svg width=\"72pt\"", false,
         "<?xml version=\"1.0\"?>\n<svg width=\"72pt\""},
        {"<?xml version=\"1.0\"?>\n<svg width=\"72pt\">", true,
         "<?xml version=\"1.0\"?>\n<svg width=\"72pt\" style=\"image-rendering:pixelated\">"},
        // A style of its own goes on, after the added property.
        {"<svg style=\"fill:none\" x=\"1\"><g>", true,
         "<svg style=\"image-rendering:pixelated;fill:none\" x=\"1\"><g>"},
        // Styles of other elements are theirs: only the root's counts.
        {"<svg x=\"1\"><g style=\"fill:none\">", true,
         "<svg x=\"1\" style=\"image-rendering:pixelated\"><g style=\"fill:none\">"},
    };
    for (const auto& c : cases) {
        std::string text = c.start;
        EXPECT_EQ(qpl::style_svg_root(text), c.styled) << c.start;
        EXPECT_EQ(text, c.after) << c.start;
    }
}

// The same drawing made after others in one process: cairo's counters
// have moved on, the numbered document has not.
TEST(SvgRoot, ProcessCountedNamesAreNumberedInTheirDocument) {
    const struct {
        const char* what;
        const char* before;
        const char* after;
    } cases[] = {
        {"image and surface",
         "<image id=\"image53\" width=\"7\"/><g id=\"surface48\"><use xlink:href=\"#image53\"/></g>",
         "<image id=\"image1\" width=\"7\"/><g id=\"surface1\"><use xlink:href=\"#image1\"/></g>"},
        {"order of first use, each kind apart",
         "<g id=\"surface9\"/><g id=\"surface4\"/><use xlink:href=\"#surface9\"/><g id=\"source12\"/>"
         "<g style=\"fill:url(#surface4)\"/>",
         "<g id=\"surface1\"/><g id=\"surface2\"/><use xlink:href=\"#surface1\"/><g id=\"source1\"/>"
         "<g style=\"fill:url(#surface2)\"/>"},
        // Names the document counts itself, and look-alikes that are no
        // such name, stay.
        {"others stay",
         "<clipPath id=\"clip5\"/><g clip-path=\"url(#clip5)\" id=\"glyph0-1\"/><g id=\"imagex\"/>"
         "<g id=\"image7x\"/><text>image44 #surface</text><g id=\"myimage3\"/>",
         "<clipPath id=\"clip5\"/><g clip-path=\"url(#clip5)\" id=\"glyph0-1\"/><g id=\"imagex\"/>"
         "<g id=\"image7x\"/><text>image44 #surface</text><g id=\"myimage3\"/>"},
        {"empty", "", ""},
        {"cut at the end", "<g id=\"surface", "<g id=\"surface"},
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        qpl::number_svg_ids(text);
        EXPECT_EQ(text, c.after) << c.what;
    }
}

}  // namespace
