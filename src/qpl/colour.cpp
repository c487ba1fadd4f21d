/*
 * Builds a plot's colour wheel and grey ramp, and turns an index into the colour it shows on paper
 * or screen. defcol and defgray fill Qplcolor and define the entries on the current device; color
 * and gray then select by index. The lookups read the same Qplcolor, with ncol and ngray as their
 * bounds, so they follow the latest table built. Entries count from 1 and are stored at index
 * minus one.
 */
#include "qpl/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "miscli/error.h"
#include "qpl/plot.h"

namespace qpl {

namespace {

struct Rgb {
    float r, g, b;
};

constexpr Rgb kWheel[12] = {
    {0.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 1.0f}, {0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.6f},
    {0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {1.0f, 0.8f, 0.0f}, {1.0f, 0.5f, 0.0f},
    {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 1.0f},
};

constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kWhite = 16777215;

// nint(255 * c), kept within one byte for components outside 0..1.
std::uint32_t byte_of(float c) {
    const float v = std::round(255.0f * c);
    // Written as a negated test so that NaN gives 0 too; converting it to an integer would be
    // undefined.
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) return 255;
    return static_cast<std::uint32_t>(v);
}

void set_entry(Qplcolor& qplcolor, int i, Rgb c) {  // i: 1-based table entry
    const auto k = static_cast<std::size_t>(i - 1);
    qplcolor.red[k] = c.r;
    qplcolor.green[k] = c.g;
    qplcolor.blue[k] = c.b;
}

Rgb entry(const Qplcolor& qplcolor, int i) {
    const auto k = static_cast<std::size_t>(i - 1);
    return {qplcolor.red[k], qplcolor.green[k], qplcolor.blue[k]};
}

// The size of the table defcol(n) builds.
int table_size(int n) { return n <= 3 ? 3 : n <= 6 ? 6 : n <= 12 ? 12 : 24; }

// Entry i (1..24) of the table for n colours: the wheel, with fewer
// colours every other (3 and 6 colours), with 24 the wheel again at half
// strength after it.
Rgb table_entry(int n, int i) {
    const int size = table_size(n);
    if (size == 3 && i == 2) return kWheel[4];
    if (size == 3 && i == 3) return kWheel[8];
    if (size == 6 && i >= 2 && i <= 6) return kWheel[2 * i - 2];  // 3, 5, 7, 9, 11
    // Entry 13 is kWheel[0] at half strength, {0, 0, 0.5}; entry 24 is kWheel[11] halved.
    if (i > 12) {
        const Rgb w = kWheel[i - 13];
        return {w.r * 0.5f, w.g * 0.5f, w.b * 0.5f};
    }
    return kWheel[i - 1];
}

}  // namespace

void Plot::defcol(int n) {
    qplcolor.ncol = table_size(n);
    // The wheel's first 12 entries are always written, the rest with 24.
    for (int i = 1; i <= std::max(12, qplcolor.ncol); ++i) set_entry(qplcolor, i, table_entry(n, i));
    Device& dev = current_device();
    // The device gets only the first ncol entries: defcol(2) stores 12 but defines 3.
    for (int i = 1; i <= qplcolor.ncol; ++i) {
        const Rgb c = entry(qplcolor, i);
        dev.define_colour(Palette::rgb, i, c.r, c.g, c.b);
    }
}

void Plot::color(int ic) {
    palette_ = Palette::rgb;
    colour_index_ = ic;
    current_device().select_colour(Palette::rgb, ic);
}

// Runs evenly from 1 - g1 at level 1 to 1 - g2 at level n: n = 5, g1 = 0, g2 = 1 gives 1, 0.75,
// 0.5, 0.25, 0. A single level has step 0, which avoids dividing by zero.
float grey_level(int n, float g1, float g2, int i) {
    const float step = n > 1 ? (g2 - g1) / static_cast<float>(n - 1) : 0.0f;
    return (1.0f - g1) - static_cast<float>(i - 1) * step;
}

void Plot::defgray(int n, float g1, float g2) {
    // Checked before anything is stored, since the loop below writes graylev without a bounds
    // test.
    if (n > static_cast<int>(qplcolor.graylev.size())) {
        plclosnow();
        throw miscli::Error(miscli::Failure::grey_levels, {}, std::to_string(n));
    }
    if (n < 0) n = 0;  // no levels, as for 0
    Device& dev = current_device();
    dev.define_colour(Palette::gry, 0, 0.0f, 0.0f, 0.0f);
    for (int i = 1; i <= n; ++i) {
        const float v = grey_level(n, g1, g2, i);
        qplcolor.graylev[static_cast<std::size_t>(i - 1)] = v;
        dev.define_colour(Palette::gry, i, v, v, v);
    }
    dev.define_colour(Palette::gry, 99, 1.0f, 1.0f, 1.0f);
    qplcolor.ngray = n;
}

void Plot::gray(int ig) {
    palette_ = Palette::gry;
    colour_index_ = ig;
    current_device().select_colour(Palette::gry, ig);
}

// Names other than 0 and 99 index the table unchecked, so callers must pass one the palette holds;
// paper_colour bounds it first.
PaperColour named_colour(const Qplcolor& qplcolor, Palette palette, int name) {
    if (name == 0) return {0, 0.0f, 0.0f, 0.0f};
    if (name == 99) return {99, 1.0f, 1.0f, 1.0f};
    if (palette == Palette::rgb) {
        const Rgb c = entry(qplcolor, name);
        return {name, c.r, c.g, c.b};
    }
    const float v = qplcolor.graylev[static_cast<std::size_t>(name - 1)];
    return {name, v, v, v};
}

PaperColour table_colour(int n, int index) {
    if (index == 0) return {0, 0.0f, 0.0f, 0.0f};
    // Bounded by table_size(n): with n = 3, index 4 is white although table_entry would return a
    // colour.
    if (index < 0 || index > table_size(n)) return {99, 1.0f, 1.0f, 1.0f};
    const Rgb c = table_entry(n, index);
    return {index, c.r, c.g, c.b};
}

// With no grey levels built, ngray is 0 and any grey index resolves to name 0, black.
PaperColour paper_colour(const Qplcolor& qplcolor, Palette palette, int index) {
    if (palette == Palette::rgb) {
        const bool valid = index >= 0 && index <= qplcolor.ncol;
        return named_colour(qplcolor, palette, valid ? index : 99);
    }
    // A negative level is black on paper, as on the screen.
    return named_colour(qplcolor, palette, index < 0 ? 0 : index < qplcolor.ngray ? index : qplcolor.ngray);
}

std::uint32_t screen_colour(const Qplcolor& qplcolor, Palette palette, int index) {
    if (palette == Palette::rgb) {
        if (index == 0) return kBlack;
        if (index < 0 || index > qplcolor.ncol) return kWhite;
        const Rgb e = entry(qplcolor, index);
        return byte_of(e.r) + 256 * byte_of(e.g) + 65536 * byte_of(e.b);
    }
    if (index == 0) return kWhite;
    // 65793 is 1 + 256 + 65536, so one byte fills all three components: level 0.5 gives 128 *
    // 65793 = 8421504.
    if (index >= 1 && index <= qplcolor.ngray)
        return byte_of(qplcolor.graylev[static_cast<std::size_t>(index - 1)]) * 65793u;
    return kBlack;
}

}  // namespace qpl
