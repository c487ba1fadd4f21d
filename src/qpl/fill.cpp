#include "qpl/fill.h"

#include <array>

#include "miscli/conout.h"
#include "miscli/error.h"
#include "qpl/plot.h"

namespace qpl {

namespace {

// The work buffers of the converted vertices, fixed for the whole run.
std::array<float, MXPQ> wx, wy;

}  // namespace

void shade(std::span<const float> x, std::span<const float> y) {
    const std::size_t n = x.size() < y.size() ? x.size() : y.size();
    if (n > static_cast<std::size_t>(MXPQ)) {
        plclosnow();
        throw miscli::Error((miscli::ConLine() << "Increase MXPQ of SHADE " << static_cast<long long>(n)).str());
    }
    for (std::size_t i = 0; i < n; ++i) {
        const FramePoint f = page_to_frame(x[i], y[i]);
        wx[i] = f.xs;
        wy[i] = f.ys;
    }
    const std::span<const float> fx(wx.data(), n);
    const std::span<const float> fy(wy.data(), n);
    current_device().fill(fx, fy);
}

void shaderect(float x1, float y1, float x2, float y2) {
    const std::array<float, 4> x{x1, x1, x2, x2};
    const std::array<float, 4> y{y1, y2, y2, y1};
    shade(x, y);
}

}  // namespace qpl
