// Map frame: band and label intervals, band segments, label texts, the end of
// the label interval search, and the frame as drawn into a hard copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "orientation_support.h"
#include "qpl_support.h"
#include "qpl/plot.h"
#include "qpl/frame/map_axes_detail.h"
#include "qpl/frame/mapframe.h"
#include "qpl/font/text.h"

namespace {

// The plot context every drawing of these tests goes to.
qpl::Plot plot;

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

// A map whose longitudes run on past 180 names them by their place on the
// globe: east up to 180, which is neither, west beyond.
TEST(MapAxesLabelText, LongitudesPast180ByTheirPlaceOnTheGlobe) {
    const struct {
        float lon;
        const char* text;
    } cases[] = {
        {179.0f, "179\\sup{o}E   "},
        {179.5f, "179\\sup{o}30E "},
        {180.0f, "180\\sup{o}    "},
        {179.9999f, "180\\sup{o}    "},  // minutes carried to 180
        {-180.0f, "180\\sup{o}    "},
        {180.5f, "179\\sup{o}30W "},
        {181.0f, "179\\sup{o}W   "},
        {180.0833333f, "179\\sup{o}55W "},
        {359.5f, "  0\\sup{o}30W "},
        {0.0f, "  0\\sup{o}W   "},  // 0 counts as west, as on any map
        {540.0f, "180\\sup{o}    "},
        {-181.0f, "179\\sup{o}E   "},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(view(globe_lon_label(c.lon))), c.text) << c.lon;
}

// ---- The frame as drawn into a hard copy ----

// One drawing call as read back from the hard copy: a pen move or draw, or
// a filled polygon with its vertices, in 0.001 in.
struct Event {
    char kind;  // 'M', 'D' or 'F'
    std::vector<std::pair<int, int>> pts;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
    os << e.kind;
    for (const auto& [x, y] : e.pts) os << ' ' << x << ',' << y;
    return os;
}

// Everything between the standard colour definitions and the trailer.
std::vector<Event> parse(const std::string& eps) {
    std::vector<Event> out;
    std::istringstream in(eps);
    std::string line;
    bool body = false;
    while (std::getline(in, line)) {
        if (line.rfind("/RGB99", 0) == 0) {
            body = true;
            continue;
        }
        if (!body || line.rfind("0 0 moveto stroke", 0) == 0 || line == "%%EOF") continue;
        int x = 0, y = 0;
        char word[16] = {};
        if (line == " {") {
            out.push_back({'F', {}});
        } else if (line == "0 0 8000 10000 setbbox") {
            continue;
        } else if (std::sscanf(line.c_str(), "%d %d %15s", &x, &y, word) == 3) {
            const std::string w = word;
            if (w == "M" || w == "D") {
                out.push_back({w[0], {{x, y}}});
            } else if ((w == "moveto" || w == "lineto") && !out.empty()) {
                out.back().pts.push_back({x, y});
            } else {
                ADD_FAILURE() << "unexpected line: " << line;
            }
        } else if (line != " closepath" && line != " } ufill") {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    return out;
}

int eu(float inches) { return static_cast<int>(std::lround(inches * 1000.0f)); }

Event pen(char kind, int x, int y) { return {kind, {{x, y}}}; }

// The fill of the rectangle between (x1, y1) and (x2, y2), corners in order.
Event rect(int x1, int y1, int x2, int y2) {
    return {'F', {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}}};
}

// What letter draws for text at the anchor, for comparing label strokes.
std::vector<Event> letter_events(float x, float y, std::string_view text) {
    plot.plopen_capture(qpltest::kPortrait);
    qpl::letter(plot, x, y, kLabelHeight, 0.0f, text);
    return parse(plot.plclose_capture());
}

float centre(std::string_view text) { return qpl::justy(plot, kLabelHeight, text)[1]; }
float end(std::string_view text) { return qpl::justy(plot, kLabelHeight, text)[2]; }

std::vector<Event> draw(float lonmin, float lonmax, float latmin, float latmax, float x1in,
                        float x2in, float y1in, float y2in, qpl::LonNames names = qpl::LonNames::as_degrees) {
    plot.plopen_capture(qpltest::kPortrait);
    qpl::map_axes(plot, lonmin, lonmax, latmin, latmax, x1in, x2in, y1in, y2in, names);
    return parse(plot.plclose_capture());
}

// Checks that events[at..] starts with want; returns the position after.
std::size_t expect_run(const std::vector<Event>& events, std::size_t at,
                       const std::vector<Event>& want, const std::string& what) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (at + i >= events.size()) {
            ADD_FAILURE() << what << ": drawing ends early";
            return events.size();
        }
        EXPECT_EQ(events[at + i], want[i]) << what << ", item " << i;
    }
    return at + want.size();
}

// The outlines of the four bands around x1..xr by y1..yt, 0.001 in.
std::vector<Event> outlines(int x1, int xr, int y1, int yt) {
    const int b = 50;
    return {pen('M', x1 - b, y1), pen('D', x1 - b, yt), pen('D', x1, yt), pen('D', x1, y1),
            pen('D', x1 - b, y1),
            pen('M', xr + b, y1), pen('D', xr + b, yt), pen('D', xr, yt), pen('D', xr, y1),
            pen('D', xr + b, y1),
            pen('M', x1, y1 - b), pen('D', xr, y1 - b), pen('D', xr, y1), pen('D', x1, y1),
            pen('D', x1, y1 - b),
            pen('M', x1, yt + b), pen('D', xr, yt + b), pen('D', xr, yt), pen('D', x1, yt),
            pen('D', x1, yt + b)};
}

TEST(MapAxesDrawing, BandsFillsTicksAndLabelsInOrder) {
    // -0.3..0.7 E on 1..5 in (4 in per degree): 5' bands, cut at both ends,
    // labels every 15' from 15' W over 0 (W) to 30' E. 20..21 N on 1..3 in:
    // 5' bands, labels every 15', whole degrees on one line.
    const auto ev = draw(-0.3f, 0.7f, 20.0f, 21.0f, 1.0f, 5.0f, 1.0f, 3.0f);
    std::size_t at = expect_run(ev, 0, outlines(1000, 5000, 1000, 3000), "outlines");

    std::vector<Event> fills;
    const int lon_segs[][2] = {{1000, 1200}, {1533, 1867}, {2200, 2533}, {2867, 3200},
                               {3533, 3867}, {4200, 4533}, {4867, 5000}};
    for (const auto& s : lon_segs) {
        fills.push_back(rect(s[0], 950, s[1], 1000));   // bottom band
        fills.push_back(rect(s[0], 3000, s[1], 3050));  // then top
    }
    const int lat_segs[][2] = {{1000, 1167}, {1333, 1500}, {1667, 1833},
                               {2000, 2167}, {2333, 2500}, {2667, 2833}};
    for (const auto& s : lat_segs) {
        fills.push_back(rect(950, s[0], 1000, s[1]));   // left band
        fills.push_back(rect(5000, s[0], 5050, s[1]));  // then right
    }
    at = expect_run(ev, at, fills, "band segments");

    struct Label {
        float x, y;  // anchor, inches
        const char* text;
    };
    std::vector<Event> rest;
    auto tick = [&](int x0, int y0, int x1, int y1) {
        rest.push_back(pen('M', x0, y0));
        rest.push_back(pen('D', x1, y1));
    };
    auto label = [&](const Label& l) {
        const auto strokes = letter_events(l.x, l.y, l.text);
        ASSERT_FALSE(strokes.empty()) << l.text;
        rest.insert(rest.end(), strokes.begin(), strokes.end());
    };
    const float lon_ticks[] = {1.2f, 2.2f, 3.2f, 4.2f};
    const char* lon_texts[] = {"  0\\sup{o}15W ", "  0\\sup{o}W   ", "  0\\sup{o}15E ",
                               "  0\\sup{o}30E "};
    for (int i = 0; i < 4; ++i) {
        tick(eu(lon_ticks[i]), 1000, eu(lon_ticks[i]), 900);
        label({lon_ticks[i] - centre(lon_texts[i]), 0.75f, lon_texts[i]});
    }
    struct LatTick {
        float y;
        const char* first;
        const char* second;  // empty: a whole degree
    };
    const LatTick lat_ticks[] = {{1.0f, "20\\sup{o}N    ", ""},
                                 {1.5f, "20\\sup{o}     ", "15N           "},
                                 {2.0f, "20\\sup{o}     ", "30N           "},
                                 {2.5f, "20\\sup{o}     ", "45N           "},
                                 {3.0f, "21\\sup{o}N    ", ""}};
    for (const LatTick& t : lat_ticks) {
        tick(900, eu(t.y), 1000, eu(t.y));
        if (*t.second == 0) {
            label({0.9f - end(t.first), t.y - 0.05f, t.first});
        } else {
            label({0.9f - end(t.first), t.y + 0.02f, t.first});
            label({0.9f - end(t.second), t.y - 0.12f, t.second});
        }
    }
    at = expect_run(ev, at, rest, "ticks and labels");
    EXPECT_EQ(at, ev.size()) << "drawn beyond the last label";
}

TEST(MapAxesDrawing, LongitudesPast180NamedOnTheGlobe) {
    // 179..181 on 1..7 in (3 in per degree): a label every 30', each under
    // its tick; the rest of the frame as on a map named by its degrees.
    const auto globe = draw(179.0f, 181.0f, -17.5f, -16.5f, 1.0f, 7.0f, 1.0f, 2.5f, qpl::LonNames::on_globe);
    const auto degrees = draw(179.0f, 181.0f, -17.5f, -16.5f, 1.0f, 7.0f, 1.0f, 2.5f);
    const struct {
        float x;
        const char* text;
    } labels[] = {{1.0f, "179\\sup{o}E   "}, {2.5f, "179\\sup{o}30E "}, {4.0f, "180\\sup{o}    "},
                  {5.5f, "179\\sup{o}30W "}, {7.0f, "179\\sup{o}W   "}};
    std::vector<Event> want;
    for (const auto& l : labels) {
        want.push_back(pen('M', eu(l.x), 1000));
        want.push_back(pen('D', eu(l.x), 900));
        const auto strokes = letter_events(l.x - centre(l.text), 0.75f, l.text);
        want.insert(want.end(), strokes.begin(), strokes.end());
    }
    const auto at = std::search(globe.begin(), globe.end(), want.begin(), want.end());
    ASSERT_NE(at, globe.end()) << "the five labels, in order, under their ticks";
    // Before the longitude labels (outlines, bands) and after them
    // (latitudes) nothing changes.
    const auto before = static_cast<std::size_t>(at - globe.begin());
    ASSERT_GE(degrees.size(), before);
    EXPECT_TRUE(std::equal(globe.begin(), at, degrees.begin()));
    const std::size_t after = globe.size() - before - want.size();
    ASSERT_GE(degrees.size(), after);
    EXPECT_TRUE(std::equal(globe.end() - static_cast<std::ptrdiff_t>(after), globe.end(),
                           degrees.end() - static_cast<std::ptrdiff_t>(after)));
}

TEST(MapAxesDrawing, LabelsSitUnderAndBesideTheirTicks) {
    // Independent of the text measuring: the first longitude label's
    // strokes are centred under its tick at 1.2 in, between 0.3 and 0.1 in
    // below the frame; the latitude labels end just left of the ticks.
    const auto ev = draw(-0.3f, 0.7f, 20.0f, 21.0f, 1.0f, 5.0f, 1.0f, 3.0f);
    int lon_lo = 1 << 30, lon_hi = -(1 << 30), lat_right = -(1 << 30);
    for (const Event& e : ev) {
        if (e.kind == 'F') continue;
        const auto [x, y] = e.pts[0];
        if (e.kind == 'D' && x >= 600 && x < 1700 && y < 900) {  // strokes, not blanks
            EXPECT_GE(y, 700);
            lon_lo = std::min(lon_lo, x);
            lon_hi = std::max(lon_hi, x);
        }
        const bool tick_start = e.kind == 'M' && x == 900;
        if (x <= 900 && y >= 900 && !tick_start) lat_right = std::max(lat_right, x);
    }
    EXPECT_NEAR((lon_lo + lon_hi) / 2, 1200, 40);
    EXPECT_LE(lat_right, 900);
    EXPECT_GE(lat_right, 860);
}

TEST(MapAxesDrawing, NarrowFrameDrawnTwoInchesWide) {
    // 1.5 in for 1.5 degrees: outlines to 3.0 in, bands and labels to 12 E.
    const auto ev = draw(10.0f, 11.5f, 20.0f, 22.0f, 1.0f, 2.5f, 1.0f, 5.0f);
    expect_run(ev, 0, outlines(1000, 3000, 1000, 5000), "outlines");
    bool bottom_band_east_of_map = false;
    bool tick_east_of_map = false;
    for (std::size_t i = 0; i + 1 < ev.size(); ++i) {
        const Event& e = ev[i];
        if (e.kind == 'F' && e.pts[0].second == 950 && e.pts[0].first > 2500) {
            bottom_band_east_of_map = true;
        }
        if (e == pen('M', 3000, 1000) && ev[i + 1] == pen('D', 3000, 900)) {
            tick_east_of_map = true;  // the 12 E tick at the widened edge
        }
    }
    EXPECT_TRUE(bottom_band_east_of_map);
    EXPECT_TRUE(tick_east_of_map);
}

TEST(MapAxesDrawing, ExtentWithoutScaleKeepsOnlyItsOutlines) {
    // All positions on one meridian: no longitude bands, ticks or labels,
    // while the latitude side is drawn as usual.
    const auto ev = draw(12.0f, 12.0f, 20.0f, 21.0f, 1.0f, 5.0f, 1.0f, 3.0f);
    std::size_t at = expect_run(ev, 0, outlines(1000, 5000, 1000, 3000), "outlines");
    ASSERT_LT(at, ev.size());
    EXPECT_EQ(ev[at], rect(950, 1000, 1000, 1167)) << "latitude bands come first";
    for (const Event& e : ev) {
        if (e.kind == 'F') {
            EXPECT_NE(e.pts[0].second, 950) << "a bottom band segment";
        } else if (e.pts[0].first > 900) {
            EXPECT_GE(e.pts[0].second, 950) << "a longitude tick or label";
        }
    }
}

}  // namespace
