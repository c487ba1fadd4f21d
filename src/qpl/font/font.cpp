// Lookups into the stroke-font tables and the character code maps.
#include "qpl/font/font.h"

#include <array>
#include <string_view>

#include "qpl/font/font_tables.h"

namespace qpl {

namespace {

// Coordinates are stored as unsigned six-bit fields, 0 to 63, and the bias is taken off on
// reading. Text thus spans -10 to 53 in x and -11 to 52 in y, markers -32 to 31 in both.
constexpr int kTextBiasX = 10;
constexpr int kTextBiasY = 11;
constexpr int kMarkerBias = 32;

using CodeMap = std::array<int, 95>;  // characters 32..126

// Indexed by character code less 32: 'C' is at 35 and gets 3, and '$', the tenth of the signs,
// gets 72. Space, backslash, underscore and backquote are not assigned and keep the blank code.
constexpr CodeMap make_plain_map() {
    CodeMap map{};
    map.fill(kBlankCode);
    for (int k = 0; k < 26; ++k) {
        map['A' + k - 32] = 1 + k;
        map['a' + k - 32] = 27 + k;
    }
    for (int k = 0; k < 10; ++k) map['0' + k - 32] = 53 + k;
    constexpr std::string_view signs = "+-/=()*,.$";
    for (std::size_t k = 0; k < signs.size(); ++k) {
        map[static_cast<std::size_t>(signs[k] - 32)] = 63 + static_cast<int>(k);
    }
    struct Symbol {
        char c;
        int glyph;
    };
    constexpr Symbol symbols[] = {
        {'<', 385}, {'>', 386}, {'@', 407}, {'^', 408}, {'[', 409},  {']', 410}, {'#', 411},
        {':', 414}, {';', 415}, {'!', 416}, {'?', 417}, {'%', 418},  {'&', 419}, {'~', 424},
        {'{', 405}, {'|', 427}, {'}', 406}, {'"', 428}, {'\'', 432},
    };
    for (const Symbol& s : symbols) map[static_cast<std::size_t>(s.c - 32)] = s.glyph;
    return map;
}

// Letters and digits keep the plain map's numbers, which count within a font; only five signs
// differ, and '^' becomes a blank.
constexpr CodeMap make_italic_map() {
    CodeMap map = make_plain_map();
    map['!' - 32] = 422;
    map[':' - 32] = 420;
    map[';' - 32] = 421;
    map['?' - 32] = 423;
    map['^' - 32] = kBlankCode;
    return map;
}

constexpr CodeMap kPlainMap = make_plain_map();
constexpr CodeMap kItalicMap = make_italic_map();

// The words of a table from 1-based start index on.
std::span<const std::int32_t> words_from(std::span<const std::int32_t> table, int start) {
    // A start outside the table gives an empty span, which the iterator takes as already at its
    // end.
    if (start < 1 || static_cast<std::size_t>(start) > table.size()) return {};
    return table.subspan(static_cast<std::size_t>(start - 1));
}

}  // namespace

// A word packs two 15-bit codes, the high one first: half_ 5 is the low code of words_[2].
int StrokePoints::Iterator::code() const {
    const std::int32_t word = words_[half_ / 2];
    return (half_ % 2 == 0) ? (word >> 15) & 0x7fff : word & 0x7fff;
}

// From the top, the code holds three bits of pen, six of x and six of y. In a text glyph 13076 is
// 3 * 4096 + 12 * 64 + 20, so pen 3 at (2, 9).
StrokePoint StrokePoints::Iterator::operator*() const {
    const int c = code();
    return {c >> 12, ((c >> 6) & 63) - bias_x_, (c & 63) - bias_y_};
}

// The size test must come first, as code() reads the word unchecked. The pen bits alone mark the
// terminator.
bool StrokePoints::Iterator::operator==(Sentinel) const {
    return half_ / 2 >= words_.size() || (code() >> 12) == 0;
}

float glyph_width(int g) {
    if (g < 1 || g > kGlyphCount) return 0.0f;
    return ialph.width[static_cast<std::size_t>(g - 1)];
}

StrokePoints glyph_points(int g) {
    if (g < 1 || g > kGlyphCount) return {};
    return {words_from(ialph.strokes, ialph.start[static_cast<std::size_t>(g - 1)]), kTextBiasX,
            kTextBiasY};
}

StrokePoints marker_points(int n) {
    if (n < 0 || n >= kMarkerCount) return {};
    // The slot counts from 0, whereas the start found under it counts from 1, as words_from
    // expects.
    const int slot = marker_slot[static_cast<std::size_t>(n)];
    return {words_from(ialph.mstrokes, ialph.mstart[static_cast<std::size_t>(slot)]), kMarkerBias,
            kMarkerBias};
}

int char_map(unsigned char c, bool italic) {
    // Keeps the index below within 0 to 94, the bounds of both maps.
    if (c < 32 || c > 126) return kBlankCode;
    return (italic ? kItalicMap : kPlainMap)[c - 32u];
}

}  // namespace qpl
