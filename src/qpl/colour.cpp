#include "qpl/colour.h"

#include <cmath>
#include <cstdint>

#include "miscli/conout.h"
#include "miscli/fatal.h"
#include "qpl/eps.h"
#include "qpl/kit.h"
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
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) return 255;
    return static_cast<std::uint32_t>(v);
}

void set_entry(int i, Rgb c) {  // i: 1-based table entry
    const auto k = static_cast<std::size_t>(i - 1);
    qplcolor.red[k] = c.r;
    qplcolor.green[k] = c.g;
    qplcolor.blue[k] = c.b;
}

Rgb entry(int i) {
    const auto k = static_cast<std::size_t>(i - 1);
    return {qplcolor.red[k], qplcolor.green[k], qplcolor.blue[k]};
}

void write_rgb(int i) {
    const Rgb c = i == 0 ? Rgb{0.0f, 0.0f, 0.0f} : i == 99 ? Rgb{1.0f, 1.0f, 1.0f} : entry(i);
    eps::colour_def(eps::Names::rgb, i, c.r, c.g, c.b);
}

void write_gry(int i) {
    const float v = i == 0 ? 0.0f : i == 99 ? 1.0f : qplcolor.graylev[static_cast<std::size_t>(i - 1)];
    eps::colour_def(eps::Names::gry, i, v, v, v);
}

}  // namespace

void defcol(int n) {
    for (int i = 1; i <= 12; ++i) set_entry(i, kWheel[i - 1]);
    if (n <= 3) {
        set_entry(2, kWheel[4]);
        set_entry(3, kWheel[8]);
        qplcolor.ncol = 3;
    } else if (n <= 6) {
        for (int i = 2; i <= 6; ++i) set_entry(i, kWheel[2 * i - 2]);  // 3, 5, 7, 9, 11
        qplcolor.ncol = 6;
    } else if (n <= 12) {
        qplcolor.ncol = 12;
    } else {
        for (int i = 13; i <= 24; ++i) {
            const Rgb w = kWheel[i - 13];
            set_entry(i, {w.r * 0.5f, w.g * 0.5f, w.b * 0.5f});
        }
        qplcolor.ncol = 24;
    }
    if (devcom.device != 'S')
        for (int i = 1; i <= qplcolor.ncol; ++i) write_rgb(i);
}

void color(int ic) {
    const bool valid = ic >= 0 && ic <= qplcolor.ncol;
    if (devcom.device == 'S') {
        std::uint32_t c = kWhite;
        if (ic == 0) {
            c = kBlack;
        } else if (valid) {
            const Rgb e = entry(ic);
            c = byte_of(e.r) + 256 * byte_of(e.g) + 65536 * byte_of(e.b);
        }
        screen_kit().set_colour(c);
        return;
    }
    const int name = valid ? ic : 99;
    // A table colour selected in a hard copy that never had its table
    // written (defcol in an earlier plot) is defined first, so the file
    // never calls an undefined name.
    if (!eps::defined(eps::Names::rgb, name)) write_rgb(name);
    eps::select(eps::Names::rgb, name);
}

void defgray(int n, float g1, float g2) {
    if (n > static_cast<int>(qplcolor.graylev.size())) {
        plclosnow();
        throw miscli::Fatal((miscli::ConLine() << "Too many grey levels for DEFGRAY:" << n << " (at most 32)").str());
    }
    if (n < 0) n = 0;  // no levels, as for 0
    const float step = n > 1 ? (g2 - g1) / static_cast<float>(n - 1) : 0.0f;
    const bool paper = devcom.device != 'S';
    if (paper) write_gry(0);
    for (int i = 1; i <= n; ++i) {
        qplcolor.graylev[static_cast<std::size_t>(i - 1)] = (1.0f - g1) - static_cast<float>(i - 1) * step;
        if (paper) write_gry(i);
    }
    if (paper) write_gry(99);
    qplcolor.ngray = n;
}

void gray(int ig) {
    if (devcom.device == 'S') {
        std::uint32_t c = kBlack;
        if (ig == 0)
            c = kWhite;
        else if (ig >= 1 && ig <= qplcolor.ngray)
            c = byte_of(qplcolor.graylev[static_cast<std::size_t>(ig - 1)]) * 65793u;
        screen_kit().set_colour(c);
        return;
    }
    // A negative level is black on paper, as on the screen.
    const int name = ig < 0 ? 0 : ig < qplcolor.ngray ? ig : qplcolor.ngray;
    if (!eps::defined(eps::Names::gry, name)) write_gry(name);
    eps::select(eps::Names::gry, name);
}

}  // namespace qpl
