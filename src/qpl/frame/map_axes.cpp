// The latitude/longitude frame: banded edges, ticks and degree/minute labels,
// drawn in the current colour through the pen, fill and text primitives.
#include "qpl/frame/map_axes_detail.h"
#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "qpl/font/text.h"

namespace qpl {

namespace {

using namespace map_axes_detail;

// One move and four draws.
void outline(Plot& plot, float xa, float ya, float xb, float yb, float xc, float yc, float xd,
             float yd) {
    plot.ploti(xa, ya, 3);
    plot.ploti(xb, yb, 2);
    plot.ploti(xc, yc, 2);
    plot.ploti(xd, yd, 2);
    plot.ploti(xa, ya, 2);
}

// Each position comes from n * t afresh rather than from a running sum, so rounding errors do not
// build up from tick to tick at intervals such as 1/60 degree.
void lon_ticks(Plot& plot, const Axis& lon, const Labels& labels, float y1in, LonNames names) {
    const float t = labels.interval();
    for (long n = labels.lo; n <= labels.hi; ++n) {
        const float x = lon.pos(static_cast<float>(n) * t);
        plot.ploti(x, y1in, 3);
        plot.ploti(x, y1in - kTick, 2);
        const float value = static_cast<float>(n) * t;
        const LabelText text = names == LonNames::on_globe ? globe_lon_label(value) : lon_label(value);
        // The label is padded to 14 characters, but chrcod drops trailing blanks, and s[1] lies
        // midway between the first visible character and the end. Starting at x - s[1] therefore
        // centres the visible part on the tick, even for "  5" with its two leading blanks.
        const auto s = justy(plot, kLabelHeight, view(text));
        letter(plot, x - s[1], y1in - kTick - 1.5f * kLabelHeight, kLabelHeight, 0.0f, view(text));
    }
}

// Right-justified against the tick's outer end.
void lat_text(Plot& plot, float x1in, float y, const LabelText& text) {
    // s[2] is the end of the visible text; s[3] would count the trailing padding too and push the
    // label away from the tick.
    const auto s = justy(plot, kLabelHeight, view(text));
    letter(plot, x1in - kTick - s[2], y, kLabelHeight, 0.0f, view(text));
}

void lat_ticks(Plot& plot, const Axis& lat, const Labels& labels, float x1in) {
    const float t = labels.interval();
    for (long n = labels.lo; n <= labels.hi; ++n) {
        const float y = lat.pos(static_cast<float>(n) * t);
        plot.ploti(x1in - kTick, y, 3);
        plot.ploti(x1in, y, 2);
        const LatLabel label = lat_label(static_cast<float>(n) * t);
        if (!label.split) {
            lat_text(plot, x1in, y - 0.5f * kLabelHeight, label.first);
        } else {
            // The two lines straddle the tick: degrees sit 0.02 inch above it, and minutes have
            // their baseline 0.12 below, so their 0.1 inch height ends 0.02 under it.
            lat_text(plot, x1in, y + 0.02f, label.first);
            lat_text(plot, x1in, y - 1.2f * kLabelHeight, label.second);
        }
    }
}

}  // namespace

void map_axes(Plot& plot, float lonmin, float lonmax, float latmin, float latmax, float x1in, float x2in,
              float y1in, float y2in, LonNames names) {
    const Axis lon = make_axis(lonmin, lonmax, x1in, x2in);
    const Axis lat = make_axis(latmin, latmax, y1in, y2in);
    // These edges replace x2in and y2in from here on, because make_axis stretches a side under 2
    // inches. A 1.5 inch side showing 3 degrees ends at 2 inches and covers 4 degrees.
    const float xr = lon.end;
    const float yt = lat.end;
    const float b = kBand;

    outline(plot, x1in - b, y1in, x1in - b, yt, x1in, yt, x1in, y1in);
    outline(plot, xr + b, y1in, xr + b, yt, xr, yt, xr, y1in);
    outline(plot, x1in, y1in - b, xr, y1in - b, xr, y1in, x1in, y1in);
    outline(plot, x1in, yt + b, xr, yt + b, xr, yt, x1in, yt);

    // An extent that gives no finite, positive scale (or lies absurdly far
    // out) keeps its outlines but gets no segments, ticks or labels.
    const bool lon_ok = lon.usable();
    const bool lat_ok = lat.usable();
    // Computing this before the usable test is harmless: a range that is NaN, zero or negative
    // fails every comparison and yields kFinest, still a valid index. A range of 30 degrees gives
    // 15 parts at 2 degrees, so index 3.
    const int lon_band = band_index(lon.max_wide - lon.min);
    const int lat_band = band_index(lat.max_wide - lat.min);

    if (lon_ok) {
        // Only every other interval is filled; the ones between stay open inside the outlines
        // drawn above, which gives the banding.
        band_segments(lon, kIntervals[static_cast<std::size_t>(lon_band)], [&](float xa, float xb) {
            plot.shaderect(xa, y1in - b, xb, y1in);
            plot.shaderect(xa, yt, xb, yt + b);
        });
    }
    if (lat_ok) {
        band_segments(lat, kIntervals[static_cast<std::size_t>(lat_band)], [&](float ya, float yb) {
            plot.shaderect(x1in - b, ya, x1in, yb);
            plot.shaderect(xr, ya, xr + b, yb);
        });
    }
    if (lon_ok) lon_ticks(plot, lon, label_interval(lon, lon_band, kLonLabelSpan), y1in, names);
    if (lat_ok) lat_ticks(plot, lat, label_interval(lat, lat_band, kLatLabelSpan), x1in);
}

}  // namespace qpl
