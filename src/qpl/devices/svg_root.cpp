#include "qpl/devices/svg_root.h"

#include <cstddef>

namespace qpl {

bool style_svg_root(std::string& text) {
    const std::size_t root = text.find("<svg");
    if (root == std::string::npos) return false;
    const std::size_t end = text.find('>', root);
    if (end == std::string::npos) return false;
    const std::size_t style = text.substr(root, end - root).find(" style=\"");
    if (style == std::string::npos)
        text.insert(end, " style=\"image-rendering:pixelated\"");
    else
        text.insert(root + style + 8, "image-rendering:pixelated;");
    return true;
}

}  // namespace qpl
