// Where each dive's current comes from, through the run's own steps:
// measured before gap filling, filled by it, smoothed by a smoothing pass.
#include "track/model/current_kind.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "track/model/gapfill.h"
#include "track/model/smooth.h"

namespace {

using track::CurrentKind;
constexpr float M = track::kMissingValue;

TEST(CurrentKinds, MeasuredThenFilledThenSmoothed) {
    auto t = std::make_unique<track::DiveTable>();
    track::reset_dives(*t);
    // 1 usable; 2 missing with flag 0 (a gap filling closes); 3 usable;
    // 4 flagged bad with values; 5 usable; 6 and 7 missing with flag 9
    // after a bad dive and at the end: no usable anchor before them.
    struct Dive {
        float u, v;
        int flag;
        CurrentKind before, filled, smoothed;
    };
    const Dive dives[] = {
        {10.0f, 5.0f, 0, CurrentKind::measured, CurrentKind::measured, CurrentKind::smoothed},
        {M, M, 0, CurrentKind::none, CurrentKind::filled, CurrentKind::smoothed},
        {12.0f, 4.0f, 0, CurrentKind::measured, CurrentKind::measured, CurrentKind::smoothed},
        {3.0f, 3.0f, 9, CurrentKind::none, CurrentKind::none, CurrentKind::none},
        {-2.0f, 1.0f, 0, CurrentKind::measured, CurrentKind::measured, CurrentKind::smoothed},
        {M, M, 9, CurrentKind::none, CurrentKind::none, CurrentKind::none},
        {M, 1.0f, 9, CurrentKind::none, CurrentKind::none, CurrentKind::none},
    };
    t->ndive = static_cast<int>(std::size(dives));
    for (std::size_t i = 0; i < std::size(dives); ++i) {
        t->u[i] = dives[i].u;
        t->v[i] = dives[i].v;
        t->flag[i] = dives[i].flag;
    }
    auto expect = [&](const track::CurrentKinds& kinds, CurrentKind Dive::*want, const char* step) {
        for (std::size_t i = 0; i < std::size(dives); ++i)
            EXPECT_EQ(kinds[i], dives[i].*want) << step << " dive " << i + 1;
        for (std::size_t i = std::size(dives); i < kinds.size(); ++i)
            ASSERT_EQ(kinds[i], CurrentKind::none) << step << " beyond the table, dive " << i + 1;
    };

    track::CurrentKinds kinds = track::measured_currents(*t);
    expect(kinds, &Dive::before, "measured");

    track::fill(t->u, t->v, t->flag, t->ndive);
    track::mark_filled(*t, kinds);
    expect(kinds, &Dive::filled, "filled");

    track::smooth(t->u, t->v, t->flag, t->ndive);
    track::mark_smoothed(*t, kinds);
    expect(kinds, &Dive::smoothed, "smoothed");
}

}  // namespace
