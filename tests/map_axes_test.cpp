// Map frame: band and label intervals, band segments, label texts, the end of
// the label interval search, and the frame as drawn into a hard copy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "qpl/map_axes_detail.h"

namespace {

using namespace qpl::map_axes_detail;

float interval_at(int k) { return kIntervals.at(static_cast<std::size_t>(k)); }

TEST(MapAxesBandInterval, CoarsestWithNineParts) {
    struct Case {
        float range;
        float band;        // band interval
        float label_start; // where the label search begins
    };
    const Case cases[] = {
        {2.0f, 1.0f / 6.0f, 0.5f},  // 12 parts of 10'; 8 of 15' are too few
        {180.0f, 20.0f, 20.0f},     // exactly 9 parts of the coarsest
        {500.0f, 20.0f, 20.0f},
        {179.0f, 10.0f, 20.0f},     // start clamped to the coarsest
        {45.0f, 5.0f, 20.0f},
        {44.0f, 2.0f, 10.0f},
        {9.0f, 1.0f, 5.0f},
        {8.9f, 0.5f, 2.0f},
        {2.3f, 0.25f, 1.0f},
        {0.8f, 1.0f / 12.0f, 0.25f},
        {0.31f, 1.0f / 30.0f, 1.0f / 6.0f},
        {0.16f, 1.0f / 60.0f, 1.0f / 12.0f},
        {0.08f, 1.0f / 120.0f, 1.0f / 30.0f},
        {0.01f, 1.0f / 120.0f, 1.0f / 30.0f},  // none gives 9 parts: the finest
        {0.0f, 1.0f / 120.0f, 1.0f / 30.0f},
    };
    for (const Case& c : cases) {
        const int k = band_index(c.range);
        EXPECT_EQ(interval_at(k), c.band) << "range " << c.range;
        EXPECT_EQ(interval_at(std::max(k - 2, 0)), c.label_start) << "range " << c.range;
    }
}

TEST(MapAxesFrame, NarrowFrameIsWidenedEastAndNorth) {
    // 1.5 in for 1.5 degrees: drawn 2.0 in wide, half a degree more.
    const Axis narrow = make_axis(10.0f, 11.5f, 1.0f, 2.5f);
    EXPECT_FLOAT_EQ(narrow.end, 3.0f);
    EXPECT_FLOAT_EQ(narrow.max_wide, 12.0f);
    EXPECT_FLOAT_EQ(narrow.scale, 1.0f);

    const Axis wide = make_axis(-3.0f, 1.0f, 0.8f, 2.8f);  // exactly 2 in: kept
    EXPECT_EQ(wide.end, 2.8f);
    EXPECT_EQ(wide.max_wide, 1.0f);
    EXPECT_FLOAT_EQ(wide.scale, 0.5f);
}

TEST(MapAxesFrame, AxisWithoutUsableScaleGetsNoBandsOrLabels) {
    struct Case {
        const char* what;
        float min, max, in1, in2;
        bool usable;
    };
    const Case cases[] = {
        {"ordinary", -70.5f, -69.0f, 1.0f, 7.5f, true},
        {"narrow frame", -70.5f, -69.0f, 1.0f, 1.4f, true},
        {"zero extent", 12.0f, 12.0f, 1.0f, 7.5f, false},
        {"inverted extent", 13.0f, 12.0f, 1.0f, 7.5f, false},
        {"zero-width frame", 12.0f, 13.0f, 1.0f, 1.0f, false},
        {"edge far beyond the globe", 12.0f, 2.0e5f, 1.0f, 7.5f, false},
        {"not a number", std::nanf(""), 13.0f, 1.0f, 7.5f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(make_axis(c.min, c.max, c.in1, c.in2).usable(), c.usable) << c.what;
    }
}

struct Seg {
    float a, b;
};

std::vector<Seg> segments(const Axis& axis) {
    std::vector<Seg> out;
    band_segments(axis, interval_at(band_index(axis.max_wide - axis.min)),
                  [&](float a, float b) { out.push_back({a, b}); });
    return out;
}

TEST(MapAxesBandSegments, AlternateFromMultipleBelowEdgeClippedToFrame) {
    // 0.1..2.1 degrees on 1..5 in: 10' bands, 2 in per degree. The first
    // filled band starts at 0 degrees, west of the frame, and is clipped.
    const auto segs = segments(make_axis(0.1f, 2.1f, 1.0f, 5.0f));
    ASSERT_EQ(segs.size(), 7u);
    EXPECT_FLOAT_EQ(segs[0].a, 1.0f);
    EXPECT_NEAR(segs[0].b, 1.0f + (1.0f / 6.0f - 0.1f) * 2.0f, 1e-5f);
    for (std::size_t j = 1; j + 1 < segs.size(); ++j) {
        const float start = 1.0f + (static_cast<float>(2 * j) / 6.0f - 0.1f) * 2.0f;
        EXPECT_NEAR(segs[j].a, start, 1e-5f) << j;
        EXPECT_NEAR(segs[j].b - segs[j].a, 1.0f / 3.0f, 1e-5f) << j;
    }
    // The last one, 2..2 1/6 degrees, is cut at the east edge.
    EXPECT_NEAR(segs.back().a, 4.8f, 1e-5f);
    EXPECT_FLOAT_EQ(segs.back().b, 5.0f);
}

TEST(MapAxesBandSegments, SouthernEdgeAndWidenedFrame) {
    // -0.55..-0.3 degrees on 0.8..1.8 in (4 in per degree) is drawn up to
    // 2.8 in, i.e. to -0.05: 2' bands. -16.5 bands rounds to -17, already
    // at or below the edge; the bands end at -2/30, short of the top.
    const Axis axis = make_axis(-0.55f, -0.3f, 0.8f, 1.8f);
    EXPECT_FLOAT_EQ(axis.end, 2.8f);
    EXPECT_NEAR(axis.max_wide, -0.05f, 1e-6f);
    const auto segs = segments(axis);
    ASSERT_EQ(segs.size(), 8u);
    EXPECT_FLOAT_EQ(segs.front().a, 0.8f);
    EXPECT_NEAR(segs.front().b, 0.8f + (-16.0f / 30.0f + 0.55f) * 4.0f, 1e-5f);
    EXPECT_NEAR(segs.back().a, 0.8f + (-3.0f / 30.0f + 0.55f) * 4.0f, 1e-5f);
    EXPECT_NEAR(segs.back().b, 0.8f + (-2.0f / 30.0f + 0.55f) * 4.0f, 1e-5f);
}

struct LabelCase {
    const char* what;
    float min, max, in1, in2, span;
    float interval;
    float first, last;  // degrees of the first and last label
};

TEST(MapAxesLabelInterval, WorkedSearches) {
    const LabelCase cases[] = {
        {"start two steps coarser than the band", 0.1f, 2.1f, 1.0f, 5.0f, kLonLabelSpan,
         0.5f, 0.5f, 2.0f},
        {"single label sends the search finer", 0.5f, 9.5f, 1.0f, 3.0f, kLonLabelSpan,
         2.0f, 2.0f, 8.0f},
        {"crowded labels send it coarser", -0.3f, -0.19f, 1.0f, 1.5f, kLonLabelSpan,
         0.25f, -0.25f, 0.0f},
        {"latitude span is 0.6 in", -0.3f, -0.19f, 1.0f, 1.5f, kLatLabelSpan,
         1.0f / 6.0f, -1.0f / 6.0f, 0.0f},
        {"swing between 10' and 5' ends on the single 10' label", 0.01f, 0.23f, 1.0f,
         3.05f, kLonLabelSpan, 1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f},
        {"tiny extent: one label at 0 at every fine interval", 0.0f, 0.0005f, 0.8f, 1.3f,
         kLatLabelSpan, 1.0f / 60.0f, 0.0f, 0.0f},
    };
    for (const LabelCase& c : cases) {
        const Axis axis = make_axis(c.min, c.max, c.in1, c.in2);
        const Labels l = label_interval(axis, band_index(axis.max_wide - axis.min), c.span);
        EXPECT_EQ(l.interval(), c.interval) << c.what;
        EXPECT_NEAR(static_cast<float>(l.lo) * l.interval(), c.first, 1e-6f) << c.what;
        EXPECT_NEAR(static_cast<float>(l.hi) * l.interval(), c.last, 1e-6f) << c.what;
    }
}

// The search as written out step by step, with no way out of a swing:
// returns false when it has not ended after many more steps than there
// are intervals.
bool unguarded_search(const Axis& axis, int band_k, float span, Labels& out) {
    int k = std::max(band_k - 2, 0);
    for (int step = 0; step < 100; ++step) {
        const float t = interval_at(k);
        long lo = nint(axis.min / t);
        if (static_cast<float>(lo) * t < axis.min) ++lo;
        long hi = nint(axis.max_wide / t);
        if (static_cast<float>(hi) * t > axis.max_wide) --hi;
        if (hi == lo && k < kFinest) {
            ++k;
            continue;
        }
        if (static_cast<float>(hi - lo) * t * axis.scale >= span || k == 0) {
            out = {k, lo, hi};
            return true;
        }
        --k;
    }
    return false;
}

struct SweepResult {
    long inputs = 0;
    long swings = 0;
    std::string failure;
};

SweepResult sweep() {
    SweepResult r;
    const float mins[] = {0.0f, 0.01f, -0.3f, 10.02f, 45.5f, -123.456f, 4.6f, -0.0001f, 89.9f};
    const float spans[] = {kLonLabelSpan, kLatLabelSpan};
    for (float lo_edge : mins) {
        for (float range = 0.0001f; range < 400.0f; range *= 1.05f) {  // from 0.006'
            for (float width = 0.3f; width < 8.6f; width += 0.05f) {
                for (float span : spans) {
                    const Axis axis = make_axis(lo_edge, lo_edge + range, 1.0f, 1.0f + width);
                    const int band = band_index(axis.max_wide - axis.min);
                    const Labels got = label_interval(axis, band, span);
                    ++r.inputs;
                    Labels want{};
                    const bool ends = unguarded_search(axis, band, span, want);
                    const float spread = static_cast<float>(got.hi - got.lo) *
                                         got.interval() * axis.scale;
                    bool ok = got.k >= 0 && got.k <= kFinest;
                    if (ends) {
                        ok = ok && got.k == want.k && got.lo == want.lo && got.hi == want.hi;
                    } else {
                        // A swing: it ends on the coarser interval, one label.
                        ++r.swings;
                        ok = ok && got.lo == got.hi && got.k < kFinest;
                    }
                    // Labels never closer than the minimum, except at the
                    // coarsest interval, which has to be taken as it is.
                    ok = ok && (spread >= span || got.hi <= got.lo || got.k == 0);
                    if (!ok && r.failure.empty()) {
                        char buf[200];
                        std::snprintf(buf, sizeof buf, "min %g range %g width %g span %g",
                                      static_cast<double>(lo_edge), static_cast<double>(range),
                                      static_cast<double>(width), static_cast<double>(span));
                        r.failure = buf;
                    }
                }
            }
        }
    }
    return r;
}

TEST(MapAxesLabelInterval, SearchEndsOnEveryExtentAndFrame) {
    // Run on a worker so that a search that never ends fails the test
    // instead of hanging it.
    auto done = std::async(std::launch::async, sweep);
    if (done.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        std::fputs("label interval search did not end\n", stderr);
        std::_Exit(1);
    }
    const SweepResult r = done.get();
    EXPECT_EQ(r.failure, "");
    EXPECT_GT(r.swings, 0) << "the sweep no longer reaches a swinging search";
    EXPECT_GT(r.inputs, r.swings);
}

TEST(MapAxesLabelText, DegreesMinutesAndHemisphere) {
    struct Case {
        float lon;
        const char* text;
    };
    const Case lon_cases[] = {
        {0.0f, "  0\\sup{o}W   "},       // 0 degrees counts as west
        {0.0009f, "  0\\sup{o}W   "},    // below the threshold too
        {0.001f, "  0\\sup{o}E   "},
        {-120.0f, "120\\sup{o}W   "},
        {120.5f, "120\\sup{o}30E "},
        {-120.083333f, "120\\sup{o}5W  "},  // 5' in one column
        {7.25f, "  7\\sup{o}15E "},
        {10.375f, " 10\\sup{o}23E "},    // 22.5' rounds away from zero
        {29.995f, " 30\\sup{o}E   "},      // 59.7' rounds to 60: next degree
        {-10.991667f, " 11\\sup{o}W   "},  // 59.5' comes to 60 too
        {1234.0f, "***\\sup{o}E   "},      // too wide for its field
    };
    for (const Case& c : lon_cases) {
        EXPECT_EQ(std::string(view(lon_label(c.lon))), c.text) << c.lon;
    }

    struct LatCase {
        float lat;
        bool split;
        const char* first;
        const char* second;
    };
    const LatCase lat_cases[] = {
        {0.0f, false, " 0\\sup{o}S    ", ""},
        {45.0f, false, "45\\sup{o}N    ", ""},
        {-45.5f, true, "45\\sup{o}     ", "30S           "},
        {45.083333f, true, "45\\sup{o}     ", " 5N           "},  // right-aligned
        {-0.25f, true, " 0\\sup{o}     ", "15S           "},
        {44.9999f, false, "45\\sup{o}N    ", ""},  // minutes carried
        {100.0f, false, "**\\sup{o}N    ", ""},
    };
    for (const LatCase& c : lat_cases) {
        const LatLabel l = lat_label(c.lat);
        EXPECT_EQ(l.split, c.split) << c.lat;
        EXPECT_EQ(std::string(view(l.first)), c.first) << c.lat;
        if (c.split) {
            EXPECT_EQ(std::string(view(l.second)), c.second) << c.lat;
        }
    }
}

}  // namespace
