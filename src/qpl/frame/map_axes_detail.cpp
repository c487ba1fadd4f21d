// Map frame computations: kept free of drawing so they can be checked alone.
#include "qpl/frame/map_axes_detail.h"

namespace qpl::map_axes_detail {

Axis make_axis(float min, float max, float in1, float in2) {
    const float width = in2 - in1;
    const float scale = width / (max - min);
    if (width < kMinSide) {
        return {min, max, max + (kMinSide - width) / scale, in1, in1 + kMinSide, scale};
    }
    return {min, max, max, in1, in2, scale};
}

int band_index(float range) {
    for (int k = 0; k < kFinest; ++k) {
        if (range / kIntervals[static_cast<std::size_t>(k)] >= kMinBandParts) return k;
    }
    return kFinest;
}

Labels label_interval(const Axis& axis, int band_k, float min_span) {
    int k = std::max(band_k - 2, 0);
    // Going finer happens only from an interval with a single label. If the
    // finer one then fails the span test, the search would swing between
    // the two for ever; it ends on the coarser one, whose one label is
    // better than none or than labels crowded closer than min_span.
    bool went_finer = false;
    Labels one_label{};
    for (;;) {
        const float t = kIntervals[static_cast<std::size_t>(k)];
        long lo = nint(axis.min / t);
        if (static_cast<float>(lo) * t < axis.min) ++lo;
        long hi = nint(axis.max_wide / t);
        if (static_cast<float>(hi) * t > axis.max_wide) --hi;
        if (hi == lo && k < kFinest) {
            one_label = {k, lo, hi};
            went_finer = true;
            ++k;
            continue;
        }
        if (static_cast<float>(hi - lo) * t * axis.scale >= min_span || k == 0) {
            return {k, lo, hi};
        }
        if (went_finer) return one_label;
        --k;
    }
}

DegMin deg_min(float value, char positive, char negative) {
    char hemisphere = positive;
    if (!(value >= kHemisphere)) {
        hemisphere = negative;
        value = -value;
    }
    const float whole = std::trunc(value);
    int d = static_cast<int>(whole);
    int m = static_cast<int>(nint((value - whole) * 60.0f));
    if (m > 59) {
        ++d;
        m -= 60;
    }
    return {hemisphere, d, m};
}

namespace {

constexpr std::string_view kDegreeSign = "\\sup{o}";

// Appends text at pos; returns the position after it.
std::size_t put(LabelText& t, std::size_t pos, std::string_view text) {
    std::copy(text.begin(), text.end(), t.begin() + static_cast<std::ptrdiff_t>(pos));
    return pos + text.size();
}

// Appends v right-aligned in width columns; a value too wide for its field
// fills it with asterisks rather than spill into the next field.
std::size_t put_int(LabelText& t, std::size_t pos, int width, int v) {
    char digits[12];
    int n = 0;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10u);
        u /= 10u;
    } while (u != 0u);
    if (v < 0) digits[n++] = '-';
    for (int i = 0; i < width; ++i) {
        const int from_right = width - 1 - i;
        char c = ' ';
        if (n > width) c = '*';
        else if (from_right < n) c = digits[from_right];
        t[pos + static_cast<std::size_t>(i)] = c;
    }
    return pos + static_cast<std::size_t>(width);
}

LabelText blank_text() {
    LabelText t;
    t.fill(' ');
    return t;
}

}  // namespace

LabelText lon_label(float lon) {
    const DegMin dm = deg_min(lon, 'E', 'W');
    LabelText t = blank_text();
    std::size_t pos = put_int(t, 0, 3, dm.d);
    pos = put(t, pos, kDegreeSign);
    if (dm.m != 0) pos = put_int(t, pos, dm.m < 10 ? 1 : 2, dm.m);
    t[pos] = dm.hemisphere;
    return t;
}

LabelText globe_lon_label(float lon) {
    float on_globe = lon;
    if (on_globe > 180.0f) on_globe -= 360.0f;
    if (on_globe < -180.0f) on_globe += 360.0f;
    const DegMin dm = deg_min(on_globe, 'E', 'W');
    if (dm.d != 180 || dm.m != 0) return lon_label(on_globe);
    LabelText t = blank_text();  // neither east nor west
    put(t, put_int(t, 0, 3, dm.d), kDegreeSign);
    return t;
}

LatLabel lat_label(float lat) {
    const DegMin dm = deg_min(lat, 'N', 'S');
    LatLabel label{dm.m != 0, blank_text(), blank_text()};
    const std::size_t pos = put(label.first, put_int(label.first, 0, 2, dm.d), kDegreeSign);
    if (!label.split) {
        label.first[pos] = dm.hemisphere;
    } else {
        label.second[put_int(label.second, 0, 2, dm.m)] = dm.hemisphere;
    }
    return label;
}

}  // namespace qpl::map_axes_detail
