/*
 * Edits SVG text in place: one function adds a style to the root's start tag, the other renumbers
 * the names cairo counts. style_svg_root may be given just the beginning of a document, and called
 * again with more text until it returns true. number_svg_ids needs the document whole, since its
 * numbering starts afresh on each call.
 */
#include "qpl/devices/svg_root.h"

#include <array>
#include <cstddef>
#include <map>
#include <string_view>

namespace qpl {

bool style_svg_root(std::string& text) {
    const std::size_t root = text.find("<svg");
    if (root == std::string::npos) return false;
    const std::size_t end = text.find('>', root);
    if (end == std::string::npos) return false;
    // Only the start tag is searched, so a style on a later element is not taken for the root's.
    // The pattern is eight characters long, hence the 8 below, which puts the new property just
    // inside the opening quote, ahead of those already there.
    const std::size_t style = text.substr(root, end - root).find(" style=\"");
    if (style == std::string::npos)
        text.insert(end, " style=\"image-rendering:pixelated\"");
    else
        text.insert(root + style + 8, "image-rendering:pixelated;");
    return true;
}

namespace {

// The names cairo counts over the process.
constexpr std::array<std::string_view, 3> kCounted{"surface", "image", "source"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void number_svg_ids(std::string& text) {
    // One map a kind: old number -> new, in order of first appearance.
    std::array<std::map<std::string, std::string, std::less<>>, kCounted.size()> renamed;
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // A name stands after id=" or after # (xlink:href="#image1",
        // url(#surface2)).
        const bool after_id = i >= 4 && text.compare(i - 4, 4, "id=\"") == 0;
        const bool after_hash = i >= 1 && text[i - 1] == '#';
        // The size of kCounted, one past its last index, stands for no match.
        std::size_t matched = kCounted.size();
        if (after_id || after_hash)
            for (std::size_t k = 0; k < kCounted.size(); ++k)
                if (text.compare(i, kCounted[k].size(), kCounted[k]) == 0 && i + kCounted[k].size() < text.size() &&
                    is_digit(text[i + kCounted[k].size()])) {
                    matched = k;
                    break;
                }
        if (matched == kCounted.size()) {
            out += text[i++];
            continue;
        }
        const std::size_t start = i + kCounted[matched].size();
        std::size_t end = start;
        while (end < text.size() && is_digit(text[end])) ++end;
        // The whole name only: "image12" and not "image12x".
        const char next = end < text.size() ? text[end] : '\0';
        // Only one character is copied here. The next position no longer follows id=" or #, so the
        // rest of the name passes through unchanged.
        if (next != '"' && next != ')') {
            out += text[i++];
            continue;
        }
        // Each kind has its own count, so surface1 and image1 can stand in one document.
        auto& names = renamed[matched];
        const std::string old(text, start, end - start);
        auto it = names.find(old);
        // The size is read before the new entry goes in, so the first name gets 1. With surface48,
        // surface50 and then #surface48, the numbers written are 1, 2 and 1, and the reference
        // still meets its id.
        if (it == names.end()) it = names.emplace(old, std::to_string(names.size() + 1)).first;
        out += kCounted[matched];
        out += it->second;
        i = end;
    }
    text = std::move(out);
}

}  // namespace qpl
