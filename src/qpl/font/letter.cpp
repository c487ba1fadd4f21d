// Drawing of converted texts and centred markers through the pen.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "qpl/font/font.h"
#include "qpl/font/font_tables.h"
#include "qpl/plot.h"
#include "qpl/font/text.h"
#include "qpl/font/text_levels.h"

namespace qpl {

void glyph(Plot& plot, float x, float y, float size, int n) {
    const float u = size / 21.0f;
    for (const StrokePoint p : marker_points(n)) {
        plot.ploti(x + u * static_cast<float>(p.x), y + u * static_cast<float>(p.y), p.pen);
    }
}

namespace {

// The pen of one text: where the next character goes, along the text's
// direction (c, s), at the present size and level. Each code kind is one
// step; the arithmetic keeps the order in which it is written, as the
// single-precision results depend on it.
struct TextPen {
    TextPen(Plot& on, float x, float y, float radians, float size_unit, float height)
        : plot(on), cx(x), cy(y), c(std::cos(radians)), s(std::sin(radians)), s0(size_unit), scale(size_unit), h(height) {}

    Plot& plot;
    float cx, cy, c, s, s0;
    float scale, h;
    float offset = 0.0f;  // baseline offset of the open levels
    float last_advance = 0.0f;
    TextLevels levels;
    std::array<float, kMaxLevels> level_offset{};

    void advance(float distance) {
        cx += distance * c;
        cy += distance * s;
        plot.letend = {cx, cy};
    }
    void resize(int k) {  // k < 0: height -k hundredths of an inch
        const float new_h = 0.01f * static_cast<float>(-k);
        scale = scale * new_h / h;
        h = new_h;
    }
    void blank() {
        advance(20.0f * scale);
        plot.ploti(cx, cy, 3);
    }
    void marker(int k) {
        const float along = 10.0f * scale;
        glyph(plot, cx + along * c - along * s, cy + along * s + along * c, 0.9f * 20.0f * scale, k - 2000);
        advance(20.0f * scale);
    }
    void open_level(int k) {  // 1001 superscript, 1002 subscript
        const float f = k == 1001 ? 0.5f : -0.5f;
        if (!levels.open()) return;
        const float o = f * h * scale / s0;
        level_offset[static_cast<std::size_t>(levels.depth() - 1)] = o;
        offset += o;
        scale = scale * 0.9f;
    }
    void close_level() {
        if (!levels.close()) return;
        scale = scale * 1.1111112f;  // nearest single to 1/0.9
        offset -= level_offset[static_cast<std::size_t>(levels.depth())];
    }
    void backspace() {
        cx -= last_advance * c;
        cy -= last_advance * s;
        plot.letend = {cx, cy};
    }
    void character(int k) {
        for (const StrokePoint p : glyph_points(k)) {
            const float u = scale * static_cast<float>(p.x);
            const float v = scale * static_cast<float>(p.y) + offset;
            plot.ploti(cx + c * u - s * v, cy + s * u + c * v, p.pen);
        }
        const float w = glyph_width(k);
        advance(w * scale);
        last_advance = w * scale;
    }
};

// One text's strokes bracketed for a plot that keeps texts apart, on
// every way out.
class TextBracket {
public:
    explicit TextBracket(Plot& plot) : plot_(plot) { plot_.begin_text(); }
    ~TextBracket() { plot_.end_text(); }
    TextBracket(const TextBracket&) = delete;
    TextBracket& operator=(const TextBracket&) = delete;

private:
    Plot& plot_;
};

}  // namespace

void letter(Plot& plot, float x, float y, float height, float angle, std::string_view text) {
    const float s0 = height * 0.047619049f;  // nearest single to 1/21
    if (s0 == 0.0f) return;
    const float radians = angle * 0.017453292f;  // nearest single to pi/180
    TextPen pen(plot, x < 999.0f ? x : plot.letend.x, y < 999.0f ? y : plot.letend.y, radians, s0, height);

    const int m = chrcod(plot, text, static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)));
    const TextBracket bracket(plot);
    for (const int k : std::span(plot.ajust.codes).first(static_cast<std::size_t>(m))) {
        if (k < 0) {
            pen.resize(k);
        } else if (k == kBlankCode) {
            pen.blank();
        } else if (k >= 2000 && k <= 2021) {
            pen.marker(k);
        } else if (k == 1001 || k == 1002) {
            pen.open_level(k);
        } else if (k == 1003) {
            pen.close_level();
        } else if (k == 1004) {
            pen.backspace();
        } else if (k >= 1 && k <= kGlyphCount) {
            pen.character(k);
        }
    }
}

}  // namespace qpl
