// The computations behind the map frame: effective frame edges, band and
// label intervals, band segments and the degree/minute label texts.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace qpl::map_axes_detail {

// Degree intervals, coarse to fine: 20, 10, 5, 2, 1 degrees, then 30', 15',
// 10', 5', 2', 1' and 0.5'.
inline constexpr std::array<float, 12> kIntervals = {
    20.0f, 10.0f, 5.0f, 2.0f, 1.0f, 0.5f, 0.25f,
    1.0f / 6.0f, 1.0f / 12.0f, 1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 120.0f};
inline constexpr int kFinest = static_cast<int>(kIntervals.size()) - 1;

inline constexpr float kBand = 0.05f;          // band width, inches
inline constexpr float kMinSide = 2.0f;        // frame never drawn smaller
inline constexpr float kTick = 0.1f;           // tick length, inches
inline constexpr float kLabelHeight = 0.1f;    // label text height, inches
inline constexpr float kMinBandParts = 9.0f;   // band segments per side, at least
inline constexpr float kLonLabelSpan = 0.8f;   // first-to-last label, inches
inline constexpr float kLatLabelSpan = 0.6f;
inline constexpr float kHemisphere = 0.001f;   // 0 degrees counts as W and S

// Edges further out than this (degrees) are no map: the axis then gets no
// bands or labels, which keeps every multiple index exact in a float and
// bounds the work of one pass.
inline constexpr float kMaxDegrees = 1.0e5f;

// Halves away from zero, as the frame's positions are defined.
inline long nint(float v) { return std::lround(v); }

// One axis of the frame: degrees [min, max] shown between inches in1 and
// in2, widened to [min, max_wide] over [in1, end] when narrower than 2 in.
struct Axis {
    float min;
    float max;
    float max_wide;
    float in1;
    float end;
    float scale;  // inches per degree

    float pos(float deg) const { return in1 + (deg - min) * scale; }
    // Scale and edges usable for positions and integer multiples.
    bool usable() const {
        return std::isfinite(scale) && scale > 0.0f && std::isfinite(min) &&
               std::isfinite(max_wide) && std::fabs(min) <= kMaxDegrees &&
               std::fabs(max_wide) <= kMaxDegrees;
    }
};

Axis make_axis(float min, float max, float in1, float in2);

// Index into kIntervals of the coarsest interval giving at least 9 parts.
int band_index(float range);

// Fills the band of `axis` for interval t: calls fill(a, b) with the inch
// range of each filled segment, west (south) first, clipped to the frame.
template <class Fill>
void band_segments(const Axis& axis, float t, Fill&& fill) {
    long i1 = nint(axis.min / t);
    if (static_cast<float>(i1) * t > axis.min) --i1;
    long i2 = nint(axis.max_wide / t);
    if (static_cast<float>(i2) * t < axis.max) ++i2;
    const long m = (i2 - i1 + 1) / 2;
    for (long j = 0; j < m; ++j) {
        const long k = i1 + 2 * j;
        const float a = std::max(axis.in1, axis.pos(static_cast<float>(k) * t));
        const float b = std::min(axis.end, axis.pos(static_cast<float>(k + 1) * t));
        fill(a, b);
    }
}

// Labels at n * kIntervals[k] for n = lo .. hi (none when hi < lo).
struct Labels {
    int k;
    long lo;
    long hi;
    float interval() const { return kIntervals[static_cast<std::size_t>(k)]; }
};

// Label interval search from two steps coarser than the band interval.
Labels label_interval(const Axis& axis, int band_k, float min_span);

// A label text: 14 characters, blank padded, as measured and drawn.
using LabelText = std::array<char, 14>;
inline std::string_view view(const LabelText& t) { return {t.data(), t.size()}; }

struct DegMin {
    char hemisphere;
    int d;
    int m;
};
// Degrees and rounded minutes of |value|, minutes of 60 carried.
DegMin deg_min(float value, char positive, char negative);

LabelText lon_label(float lon);

// The label of a longitude by its place on the globe: brought into
// -180..180 first (181 is 179 W), and 180 (either way) is the degrees and
// the degree sign without a letter.
LabelText globe_lon_label(float lon);

// A latitude on a whole degree has one text; otherwise the degrees and the
// minutes with the letter are two texts, drawn one above the other.
struct LatLabel {
    bool split;
    LabelText first;
    LabelText second;
};
LatLabel lat_label(float lat);

}  // namespace qpl::map_axes_detail
