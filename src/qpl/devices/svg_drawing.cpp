/*
 * Splits an SVG document by plain text search into the attributes of its root and the text the
 * root holds. svg_drawing_of finds the bounds of the start tag and the last end tag, attributes
 * walks the start tag, and attribute_value reads one value, moving the walker's own index on. The
 * parts are copied into strings, so a drawing does not depend on the document's text staying
 * alive.
 */
#include "qpl/devices/svg_drawing.h"

namespace qpl {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of the attribute starting at tag[i] (after its '='), quoted
// or bare; i moves past it.
std::string_view attribute_value(std::string_view tag, std::size_t& i) {
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char q = tag[i++];
        const std::size_t end = tag.find(q, i);
        const std::size_t stop = end == std::string_view::npos ? tag.size() : end;
        const std::string_view v = tag.substr(i, stop - i);
        // Steps over the closing quote. When that quote is absent the value runs to the end of the
        // tag and i becomes tag.size() + 1, which is why the loops test i < tag.size() and not
        // equality.
        i = stop + 1;
        return v;
    }
    const std::size_t v0 = i;
    while (i < tag.size() && !blank(tag[i])) ++i;
    return tag.substr(v0, i - v0);
}

// The attributes of a start tag's text after its element name.
std::vector<SvgDrawing::Attribute> attributes(std::string_view tag) {
    std::vector<SvgDrawing::Attribute> out;
    std::size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && (blank(tag[i]) || tag[i] == '/')) ++i;
        const std::size_t n0 = i;
        while (i < tag.size() && !blank(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
        // No name was read: the tag is at its end, or a stray '=' stands here, which would hold i
        // in place and loop for ever.
        if (i == n0) break;
        // An attribute without '=' is kept, with an empty value.
        SvgDrawing::Attribute a{std::string(tag.substr(n0, i - n0)), {}};
        while (i < tag.size() && blank(tag[i])) ++i;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && blank(tag[i])) ++i;
            a.value = attribute_value(tag, i);
        }
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace

const SvgDrawing::Attribute* SvgDrawing::attribute(std::string_view name) const {
    for (const Attribute& a : root)
        if (a.name == name) return &a;
    return nullptr;
}

std::optional<SvgDrawing> svg_drawing_of(std::string_view document) {
    const std::size_t open = document.find("<svg");
    const std::size_t open_end = open == std::string_view::npos ? open : document.find('>', open);
    const std::size_t close = document.rfind("</svg>");
    if (open_end == std::string_view::npos || close == std::string_view::npos || close < open_end) return std::nullopt;
    if (document[open_end - 1] == '/') return std::nullopt;  // an empty page: <svg .../>
    SvgDrawing d;
    // The 4 skips "<svg" itself. For <svg width="5"> at the document's start, open is 0 and
    // open_end 14, so the 10 characters from the space to the closing quote are passed on.
    d.root = attributes(document.substr(open + 4, open_end - open - 4));
    d.content = document.substr(open_end + 1, close - open_end - 1);
    return d;
}

}  // namespace qpl
