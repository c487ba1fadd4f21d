// The title line and the newest position's ring of --annotate.
#include "track/map/annotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "qpl/plot.h"

namespace {

qpl::Plot plot;

TEST(Annotation, TitleStaysOnThePageAboveTheCaption) {
    const struct {
        const char* what;
        qpl::Orientation orient;
        qpl::MapFrame frame;
        float y;
    } cases[] = {
        {"portrait, room above the frame", qpl::Orientation::portrait, {1.0f, 7.0f, 1.0f, 8.0f}, 8.45f},
        {"portrait, the frame near the top", qpl::Orientation::portrait, {1.0f, 7.0f, 1.0f, 9.6f}, 9.75f},
        {"landscape, the frame near the top", qpl::Orientation::landscape, {1.0f, 9.0f, 1.0f, 7.5f}, 7.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const track::PagePoint p = track::title_origin(c.frame, c.orient);
        EXPECT_FLOAT_EQ(p.x, c.frame.x1in);
        EXPECT_FLOAT_EQ(p.y, c.y);
    }
}

// Every stroke of the hard copy: its points, in thousandths of an inch.
std::vector<std::pair<double, double>> points_of(const std::string& eps) {
    std::vector<std::pair<double, double>> points;
    const std::regex point(R"((\d+) (\d+) [MD]\b)");
    for (std::sregex_iterator it(eps.begin(), eps.end(), point), end; it != end; ++it)
        points.emplace_back(std::stod((*it)[1]) / 1000.0, std::stod((*it)[2]) / 1000.0);
    return points;
}

TEST(Annotation, ALongTitleStaysOnThePage) {
    for (const std::size_t n : {20u, 60u, 200u}) {
        plot.plopen_capture(qpl::Orientation::portrait);
        track::draw_annotation(plot, {2.3f, 7.0f, 1.0f, 8.0f}, qpl::Orientation::portrait, std::string(n, 'W'),
                               nullptr);
        const auto points = points_of(plot.plclose_capture());
        ASSERT_FALSE(points.empty()) << n;
        for (const auto& [x, y] : points) {
            EXPECT_GE(x, 0.25 - 1e-3) << n;
            EXPECT_LE(x, 8.0 - 0.25 + 1e-3) << n;
        }
    }
}

TEST(Annotation, RingLiesRoundTheNewestPosition) {
    plot.plopen_capture(qpl::Orientation::portrait);
    const track::PagePoint newest{4.0f, 3.0f};
    track::draw_annotation(plot, {1.0f, 7.0f, 1.0f, 8.0f}, qpl::Orientation::portrait, "m: dives 1-2", &newest);
    const std::string eps = plot.plclose_capture();
    // The hard copy's points are thousandths of an inch; the ring's are
    // its last 37 (the first again to close it), each kNewestRing from the
    // newest position.
    const auto points = points_of(eps);
    ASSERT_GE(points.size(), 37u);
    for (std::size_t k = points.size() - 37; k < points.size(); ++k)
        EXPECT_NEAR(std::hypot(points[k].first - 4.0, points[k].second - 3.0), track::kNewestRing, 0.002) << k;
}

}  // namespace
