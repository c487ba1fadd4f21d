// The style the SVG device adds to its page's root element so that
// pictures of cells show without smoothing: put on the root's start tag
// alone, joined to a style it already has, and only once the start tag has
// arrived whole.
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

}  // namespace
