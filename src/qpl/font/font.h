// Stroke-font lookups: glyph widths and point lists read from the packed
// tables in font_tables.h, and the two character code maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qpl {

// Code of a blank in the code maps and in code lists.
inline constexpr int kBlankCode = 1000;

// One point of a glyph or marker: pen 3 moves, pen 2 draws; x, y in font
// (or marker) units, y upwards.
struct StrokePoint {
    int pen;
    int x;
    int y;
    bool operator==(const StrokePoint&) const = default;
};

// The points of one glyph or marker, decoded from its packed words up to
// the terminating zero point (or the end of the table, whichever is first).
class StrokePoints {
public:
    struct Sentinel {};
    class Iterator {
    public:
        using value_type = StrokePoint;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(std::span<const std::int32_t> words, int bias_x, int bias_y)
            : words_(words), bias_x_(bias_x), bias_y_(bias_y) {}
        StrokePoint operator*() const;
        Iterator& operator++() {
            ++half_;
            return *this;
        }
        void operator++(int) { ++half_; }
        bool operator==(Sentinel) const;

    private:
        int code() const;
        std::span<const std::int32_t> words_;
        std::size_t half_ = 0;  // 2 * word + (0 high, 1 low)
        int bias_x_ = 0;
        int bias_y_ = 0;
    };

    StrokePoints() = default;
    StrokePoints(std::span<const std::int32_t> words, int bias_x, int bias_y)
        : words_(words), bias_x_(bias_x), bias_y_(bias_y) {}
    Iterator begin() const { return {words_, bias_x_, bias_y_}; }
    Sentinel end() const { return {}; }

private:
    std::span<const std::int32_t> words_;
    int bias_x_ = 0;
    int bias_y_ = 0;
};

// Advance width of glyph g (1..432) in font units; 0 for any other number.
float glyph_width(int g);
// Points of glyph g (1..432); none for any other number.
StrokePoints glyph_points(int g);
// Points of marker n (0..21) around its centre; none for any other number.
StrokePoints marker_points(int n);
// Map value of byte c: the italic map when italic, else the plain map.
// Below 385 a font-relative glyph, 385..432 a shared symbol, 1000 a blank;
// bytes outside 32..126 give 1000.
int char_map(unsigned char c, bool italic);

}  // namespace qpl
