// Text conversion, measuring and drawing into a captured hard copy, driven
// by the input: texts with any bytes and escapes, any heights, angles and
// positions (infinities and NaNs now and then), markers of any number.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "qpl/plot.h"
#include "qpl/font/text.h"

namespace {

// The plot context every drawing of these runs goes to.
qpl::Plot plot;

// Codes that drawing and measuring know: heights, glyphs, the blank, the
// level and backspace codes, markers.
bool known_code(int k) {
    return (k >= -499 && k <= -1) || (k >= 1 && k <= 432) || (k >= 1000 && k <= 1004) || (k >= 2000 && k <= 2020);
}

void check_codes(int n) {
    fuzz::require(n >= 0 && n <= qpl::kMaxCodes && n == plot.ajust.ncodes, "code count within the list");
    for (int i = 0; i < n; ++i) fuzz::require(known_code(plot.ajust.codes[static_cast<std::size_t>(i)]), "known code");
}

bool plain(float v) { return std::isfinite(v) && std::fabs(v) <= 100.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    static constexpr int kOffsets[] = {0, 120, 240, 312};
    plot.plopen_capture(in.byte() & 1 ? qpl::Orientation::landscape : qpl::Orientation::portrait);
    plot.ofset.offset = kOffsets[in.byte() % 4];
    // A known end position for texts that continue the last one.
    qpl::letter(plot, 1.0f, 1.0f, 0.21f, 0.0f, "A\\BS\\");

    for (int step = 0; step < 8 && !in.rest().empty(); ++step) {
        switch (in.byte() % 4) {
            case 0: {
                const float x = in.real(), y = in.real(), h = in.real(), angle = in.real();
                qpl::letter(plot, x, y, h, angle, in.text());
                break;
            }
            case 1: {
                const float h = in.real();
                const std::string_view text = in.text();
                const auto d = qpl::justy(plot, h, text);
                check_codes(plot.ajust.ncodes);
                if (plain(h)) {
                    for (const float v : d) fuzz::require(std::isfinite(v), "finite measures");
                }
                break;
            }
            case 2: {
                const int n = static_cast<int>(in.byte()) - 64;
                const std::string_view text = in.text();
                check_codes(qpl::chrcod(plot, text, n));
                break;
            }
            default: {
                const float x = in.real(), y = in.real(), s = in.real();
                qpl::glyph(plot, x, y, s, static_cast<int>(in.byte()) - 32);
                break;
            }
        }
    }

    const std::string eps = plot.plclose_capture();
    fuzz::require(eps.ends_with("0 0 moveto stroke showpage\n%%EOF\n"), "trailer ends the hard copy");
    std::size_t start = 0;
    while (start < eps.size()) {
        const std::size_t end = eps.find('\n', start);
        fuzz::require(end != std::string::npos && end - start < 128, "lines end and stay short");
        for (std::size_t i = start; i < end; ++i) {
            const auto c = static_cast<unsigned char>(eps[i]);
            fuzz::require(c >= 32 && c < 127, "printable lines");
        }
        start = end + 1;
    }
    return 0;
}
