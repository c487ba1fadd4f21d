/*
 * Checks how gaps in a series of dive velocities are filled and how the series is then smoothed,
 * on short series whose results can be worked out by hand. Each case copies its input, lets
 * track::fill or track::smooth change u, v and flag in place, and compares every dive with the
 * expected series, flags included. Most inputs give v as the negative of u, so both components
 * must follow the same choice of neighbours. The last test runs filling before smoothing, since
 * smoothing has to cope with the dives that filling leaves missing.
 */
#include "track/model/gapfill.h"
#include "track/model/smooth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "track/model/dives.h"

namespace {

constexpr float M = track::kMissingValue;  // missing component

// One velocity series: u, v and flag per dive.
struct Series {
    std::vector<float> u, v;
    std::vector<int> flag;
};

// v mirrors u negated wherever u is present, so every case checks both
// components with the same neighbour choice.
Series series(const std::vector<float>& u, const std::vector<int>& flag) {
    Series s{u, u, flag};
    // The missing marker keeps its sign: negated, it would become a positive number and no longer
    // mark a gap in v.
    for (auto& x : s.v)
        if (!track::vel_missing(x)) x = -x;
    return s;
}

// Prints the whole series as u/v/flag for each dive, so that a failure at one dive also shows the
// neighbours its value came from.
std::string show(const Series& s) {
    std::string out;
    for (std::size_t i = 0; i < s.u.size(); ++i)
        out += std::to_string(s.u[i]) + "/" + std::to_string(s.v[i]) + "/" + std::to_string(s.flag[i]) + " ";
    return out;
}

void expect_series(const Series& got, const Series& want) {
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test goes
    // on to its next step.
    ASSERT_EQ(got.u.size(), want.u.size());
    for (std::size_t i = 0; i < got.u.size(); ++i) {
        // Floats are compared exactly, without a tolerance, so expected values must be
        // representable or computed by the same single-precision steps as the result.
        EXPECT_EQ(got.u[i], want.u[i]) << "dive " << i + 1 << ": " << show(got);
        EXPECT_EQ(got.v[i], want.v[i]) << "dive " << i + 1 << ": " << show(got);
        EXPECT_EQ(got.flag[i], want.flag[i]) << "dive " << i + 1 << ": " << show(got);
    }
}

struct Case {
    const char* what;
    Series in, out;
};

// A gap between two usable anchors is stepped evenly: 10, M, M, 40 has a step of (40 - 10) / 3 =
// 10 and gives 20 and 30. Only the dives next to an anchor are filled, so a three-dive gap keeps
// its middle one. With one usable anchor its value is copied, and with none nothing changes.
// Filled dives get flag 0, except after the last anchor, where the flag stays.
TEST(Fill, Gaps) {
    const Case cases[] = {
        {"one-dive gap takes the mid-point", series({10, M, 20}, {0, 9, 0}), series({10, 15, 20}, {0, 0, 0})},
        {"two-dive gap is fully interpolated", series({10, M, M, 40}, {0, 9, 9, 0}),
         series({10, 20, 30, 40}, {0, 0, 0, 0})},
        {"inner dives of a longer gap stay missing", series({10, M, M, M, 50}, {0, 9, 9, 9, 0}),
         series({10, 20, M, 40, 50}, {0, 0, 9, 0, 0})},
        {"flagged start anchor: constant fill from the end", series({5, M, M, 30}, {9, 9, 9, 0}),
         series({5, 30, 30, 30}, {9, 0, 0, 0})},
        {"flagged end anchor: constant fill from the start", series({7, M, 30}, {0, 9, 9}),
         series({7, 7, 30}, {0, 0, 9})},
        {"both anchors flagged", series({5, M, M, 30}, {9, 9, 9, 9}), series({5, M, M, 30}, {9, 9, 9, 9})},
        {"gap at the start with a flagged end anchor", series({M, M, 30}, {9, 9, 9}),
         series({M, M, 30}, {9, 9, 9})},
        {"gap at the start uses the end anchor", series({M, M, M, 30}, {9, 9, 9, 0}),
         series({30, M, 30, 30}, {0, 9, 0, 0})},
        {"trailing gap: first dive copies, flag unchanged", series({10, 12, M, M}, {0, 0, 9, 9}),
         series({10, 12, 12, M}, {0, 0, 9, 9})},
        {"trailing gap after a flagged dive", series({10, 12, M}, {0, 9, 9}), series({10, 12, M}, {0, 9, 9})},
        {"missing from the first dive to the last", series({M, M, M}, {0, 9, 0}), series({M, M, M}, {0, 9, 0})},
        {"-99.0 exactly is present", series({10, -99.0f, 20}, {0, 0, 0}), series({10, -99.0f, 20}, {0, 0, 0})},
        {"-99.1 is missing", series({10, -99.1f, 20}, {0, 0, 0}), series({10, 15, 20}, {0, 0, 0})},
        {"a flagged present dive is no gap but no anchor", series({10, 14, M, 20}, {0, 9, 9, 0}),
         series({10, 14, 20, 20}, {0, 9, 0, 0})},
        {"single gaps on both sides of an anchor", series({0, M, 4, M, 10}, {0, 9, 0, 9, 0}),
         series({0, 2, 4, 7, 10}, {0, 0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        // Names the case in failures, which otherwise point at lines inside expect_series, shared
        // by every case.
        SCOPED_TRACE(c.what);
        Series s = c.in;
        track::fill(s.u, s.v, s.flag, static_cast<int>(s.u.size()));
        expect_series(s, c.out);
    }
}

TEST(Fill, OnlyOneComponentMissing) {
    // Dive 2 has a u of 99 but no v, and one missing component makes the whole dive a gap. Its u
    // is therefore replaced too, by the mid-point 15, not kept beside a filled v.
    Series s{{10, 99, 20}, {0, M, 4}, {0, 9, 0}};
    track::fill(s.u, s.v, s.flag, 3);
    expect_series(s, Series{{10, 15, 20}, {0, 2, 4}, {0, 0, 0}});
}

TEST(Fill, CountBoundsTheWalk) {
    // n = 0 changes nothing; n = 2 ends inside the gap; n beyond the arrays is cut.
    for (int n : {0, -1}) {
        Series s = series({10, M, 20}, {0, 9, 0});
        track::fill(s.u, s.v, s.flag, n);
        expect_series(s, series({10, M, 20}, {0, 9, 0}));
    }
    Series s = series({10, M, 20}, {0, 9, 0});
    // With two dives counted, the 20 of dive 3 is out of sight and the gap becomes a trailing one:
    // dive 2 copies 10 and keeps flag 9, where the full count gives 15 and flag 0.
    track::fill(s.u, s.v, s.flag, 2);
    expect_series(s, series({10, 10, 20}, {0, 9, 0}));
    s = series({10, M, 20}, {0, 9, 0});
    track::fill(s.u, s.v, s.flag, 3000);
    expect_series(s, series({10, 15, 20}, {0, 0, 0}));
}

TEST(Fill, SingleFloatArithmetic) {
    // Steps of a third: (1 - 0) / 3 rounded in single precision.
    Series s{{0, M, M, 1}, {0, M, M, 1}, {0, 9, 9, 0}};
    track::fill(s.u, s.v, s.flag, 4);
    const float du = 1.0f / 3.0f;
    EXPECT_EQ(s.u[1], 0.0f + du);
    // The last dive of the gap is reached by stepping back from the end anchor. Two steps up from
    // the start would differ in the last bit, which the exact comparison would catch.
    EXPECT_EQ(s.u[2], 1.0f - du);
}

// Each usable dive becomes the mean of itself and its usable neighbours, so an end divides by two
// and not three. The means need the old values: in 0, 0, 30, 0, 0 dive 3 becomes 30 / 3 = 10, but
// would be 40 / 3 if dive 2 had already changed to 10.
TEST(Smooth, Passes) {
    struct PassCase {
        const char* what;
        Series in;
        int passes;
        Series out;
    } cases[] = {
        {"one pass", series({10, 20, 30}, {0, 0, 0}), 1, series({15, 20, 25}, {0, 0, 0})},
        {"two passes accumulate", series({10, 20, 30}, {0, 0, 0}), 2, series({17.5f, 20, 22.5f}, {0, 0, 0})},
        {"flagged middle dive isolates both ends", series({10, 20, 30}, {0, 9, 0}), 1,
         series({10, 20, 30}, {0, 9, 0})},
        {"single dive", series({10}, {0}), 1, series({10}, {0})},
        {"ends average with their one usable neighbour", series({0, 6, 3, 9}, {0, 0, 0, 0}), 1,
         series({3, 3, 6, 6}, {0, 0, 0, 0})},
        {"means are taken from the values before the pass", series({0, 0, 30, 0, 0}, {0, 0, 0, 0, 0}), 1,
         series({0, 10, 10, 10, 0}, {0, 0, 0, 0, 0})},
        // A flag-0 dive that filling left missing is neither averaged nor
        // drawn into its neighbours' means.
        {"flag 0 with missing components is not usable", series({10, M, 30, 50}, {0, 0, 0, 0}), 1,
         series({10, M, 40, 40}, {0, 0, 0, 0})},
        {"one missing component is enough", Series{{10, 20, 30}, {1, M, 3}, {0, 0, 0}}, 1,
         Series{{10, 20, 30}, {1, M, 3}, {0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Series s = c.in;
        // Each pass starts from the result of the one before: 10, 20, 30 becomes 15, 20, 25 and
        // then 17.5, 20, 22.5.
        for (int p = 0; p < c.passes; ++p) track::smooth(s.u, s.v, s.flag, static_cast<int>(s.u.size()));
        expect_series(s, c.out);
    }
}

TEST(Smooth, CountBoundsThePass) {
    Series s = series({10, 20, 30}, {0, 0, 0});
    track::smooth(s.u, s.v, s.flag, 0);
    expect_series(s, series({10, 20, 30}, {0, 0, 0}));
    track::smooth(s.u, s.v, s.flag, 2);  // dive 3 neither changes nor feeds dive 2
    expect_series(s, series({15, 15, 30}, {0, 0, 0}));
    // The series carries on from the previous call, so the means are of 15, 15, 30: dive 2 is 60 /
    // 3 = 20 and dive 3 is 45 / 2 = 22.5. A count beyond the arrays acts as their length.
    track::smooth(s.u, s.v, s.flag, 3000);
    expect_series(s, series({15, 20, 22.5f}, {0, 0, 0}));
}

TEST(Smooth, ThirdsRoundInSinglePrecision) {
    Series s{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    track::smooth(s.u, s.v, s.flag, 3);
    EXPECT_EQ(s.u[1], (0.0f + 0.0f + 1.0f) / 3.0f);
    EXPECT_EQ(s.u[0], 0.5f);
}

TEST(FillThenSmooth, AGapLeftOpenStaysOutOfTheMeans) {
    // Filling a three-dive gap leaves its middle dive at -99.9 with flag 0;
    // smoothing must not average it into a velocity near -100 cm/s.
    Series s{{10, M, M, M, 50, 50}, {0, M, M, M, 0, 0}, {0, 0, 0, 0, 0, 0}};
    track::fill(s.u, s.v, s.flag, 6);
    expect_series(s, Series{{10, 20, M, 40, 50, 50}, {0, 0, M, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
    // Dives 2 and 4 border the open gap and average with their other neighbour alone: (20 + 10) /
    // 2 = 15 and (40 + 50) / 2 = 45.
    track::smooth(s.u, s.v, s.flag, 6);
    expect_series(s, Series{{15, 15, M, 45, (40.0f + 50 + 50) / 3, 50}, {0, 0, M, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
}

}  // namespace
