#include "track/map/overlay.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "miscli/strutil.h"
#include "qpl/plot.h"
#include "qpl/font/text.h"
#include "track/map/arrow.h"

namespace track {

namespace {

constexpr int kArrowStyle = 3;
// The box every arrow of the map is clipped to: the portrait page's, on
// either page.
constexpr qpl::Orientation kArrowOrient = qpl::Orientation::portrait;

bool drawable(const DiveTable& t, int i) {
    return pos_present(t.lon1[static_cast<std::size_t>(i)], t.lat1[static_cast<std::size_t>(i)]) &&
           pos_present(t.lon2[static_cast<std::size_t>(i)], t.lat2[static_cast<std::size_t>(i)]);
}

bool carries_velocity(const DiveTable& t, int i) {
    const auto k = static_cast<std::size_t>(i);
    return drawable(t, i) && usable_velocity(t.flag[k], t.u[k], t.v[k]);
}

struct Arrow {
    PagePoint base, tip;
};

// Base at the midpoint of the dive's two positions, tip the current further.
Arrow dive_arrow(const DiveTable& t, int i, float inches_per_cms, const qpl::MapFrame& frame,
                 const MapLimits& limits) {
    const auto k = static_cast<std::size_t>(i);
    const PagePoint base =
        us2in((t.lon1[k] + t.lon2[k]) / 2.0f, (t.lat1[k] + t.lat2[k]) / 2.0f, frame, limits);
    return {base, {base.x + inches_per_cms * t.u[k], base.y + inches_per_cms * t.v[k]}};
}

}  // namespace

std::string label_text(int dive) {
    std::string text(8, ' ');
    if (dive > 999 || dive < -99) {
        text.replace(0, 3, "***");
    } else {
        char digits[8];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, dive);
        (void)ec;
        const auto n = static_cast<std::size_t>(end - digits);
        text.replace(3 - n, n, digits, n);
    }
    return text;
}

PagePoint label_origin(qpl::Plot& plot, PagePoint base, PagePoint tip, std::string_view text) {
    if (tip.x > base.x) return {tip.x, tip.y - 0.05f};
    const auto s = qpl::justy(plot, 0.1f, text);
    return {tip.x - s[2], tip.y > base.y ? tip.y : tip.y - 0.1f};
}

void draw_scale_arrow(qpl::Plot& plot, const qpl::MapFrame& frame, float inches_per_cms) {
    const float tail_x = frame.x1in + 2.5f;
    const float tail_y = frame.y2in + 0.2f;
    const float tip_x = tail_x + 25.0f * inches_per_cms;
    p_vect(plot, tail_x, tail_y, tip_x, tail_y, kArrowStyle, arrow_clip(kArrowOrient));
    qpl::letter(plot, tip_x + 0.05f, frame.y2in + 0.2f, 0.12f, 0.0f, "25 cm/s");
}

std::vector<VectorArrow> vector_arrows(const DiveTable& dives, const Selection& sel,
                                       const qpl::MapFrame& frame, const MapLimits& limits) {
    std::vector<VectorArrow> arrows;
    const ArrowClip box = arrow_clip(kArrowOrient);
    for (int d = sel.first; d <= sel.last; d += sel.skip + 1) {
        if (!carries_velocity(dives, d - 1)) continue;
        const Arrow a = dive_arrow(dives, d - 1, sel.inches_per_cms, frame, limits);
        arrows.push_back({d, a.base, a.tip, arrow_kept(box, a.base.x, a.base.y, a.tip.x, a.tip.y)});
    }
    return arrows;
}

void draw_vectors(qpl::Plot& plot, const DiveTable& dives, const Selection& sel, const qpl::MapFrame& frame,
                  const MapLimits& limits) {
    // p_vect itself leaves out what its clip box does not hold.
    const ArrowClip box = arrow_clip(kArrowOrient);
    for (const VectorArrow& a : vector_arrows(dives, sel, frame, limits))
        p_vect(plot, a.base.x, a.base.y, a.tip.x, a.tip.y, kArrowStyle, box);
}

std::vector<TrackSegment> track_segments(const DiveTable& dives, std::span<const int> day,
                                         const Selection& sel, const qpl::MapFrame& frame,
                                         const MapLimits& limits) {
    std::vector<TrackSegment> segments;
    int colour = 1;
    int current_day = day[static_cast<std::size_t>(sel.first - 1)];
    for (int d = sel.first; d <= sel.last; ++d) {
        const int i = d - 1;
        if (!drawable(dives, i)) continue;
        const auto k = static_cast<std::size_t>(i);
        if (day[k] != current_day) {
            colour = 4 - colour;
            current_day = day[k];
        }
        segments.push_back({d, colour, us2in(dives.lon1[k], dives.lat1[k], frame, limits),
                            us2in(dives.lon2[k], dives.lat2[k], frame, limits)});
    }
    return segments;
}

void draw_track(qpl::Plot& plot, const DiveTable& dives, std::span<const int> day, const Selection& sel,
                const qpl::MapFrame& frame, const MapLimits& limits) {
    for (const TrackSegment& s : track_segments(dives, day, sel, frame, limits)) {
        plot.color(s.colour);
        plot.ploti(s.start.x, s.start.y, 3);
        plot.ploti(s.end.x, s.end.y, 2);
    }
}

int label_visits(int first, int last, int step) {
    // A step of 0 counts like a negative one: only a one-dive range gets
    // its label.
    if (step == 0) return first == last ? 1 : 0;
    const int n = (last - first + step) / step;
    return n > 0 ? n : 0;
}

void draw_labels(qpl::Plot& plot, const DiveTable& dives, const Selection& sel, const qpl::MapFrame& frame,
                 const MapLimits& limits) {
    const long long wide_step = static_cast<long long>(sel.skip + 1) * sel.per_label;
    const int step = static_cast<int>(std::clamp<long long>(wide_step, -MXPR, MXPR));
    const int visits = label_visits(sel.first, sel.last, step);
    for (int v = 0; v < visits; ++v) {
        const int d = sel.first + v * step;
        if (!carries_velocity(dives, d - 1)) continue;
        const Arrow a = dive_arrow(dives, d - 1, sel.inches_per_cms, frame, limits);
        std::string text = label_text(d);
        const int n = miscli::ljustn(text);
        const PagePoint at =
            label_origin(plot, a.base, a.tip, std::string_view(text).substr(0, static_cast<std::size_t>(n)));
        qpl::letter(plot, at.x, at.y, 0.1f, 0.0f, text);
    }
}

}  // namespace track
