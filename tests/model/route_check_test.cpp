// A route held against its mission: the targets far from every dive are
// named with their line and distance, a file's decimal degrees are told
// apart when they would put the target near the dives, and the rest of a
// long list of far targets is counted.
#include "track/model/route_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "miscli/note.h"

namespace {

using track::Target;

// Dives along the equator from 10 E to 10.5 E; dive 2 has no position,
// dive 3 only its end.
std::unique_ptr<track::DiveTable> equator_dives() {
    auto t = std::make_unique<track::DiveTable>();
    track::reset_dives(*t);
    t->ndive = 3;
    t->lat1[0] = 0.0f, t->lon1[0] = 10.0f, t->lat2[0] = 0.0f, t->lon2[0] = 10.25f;
    t->lat2[2] = 0.0f, t->lon2[2] = 10.5f;
    return t;
}

// A target; lat_deg and lon_deg: its values read as decimal degrees.
Target target(std::string name, double lat, double lon, std::size_t line, std::optional<double> lat_deg = {},
              std::optional<double> lon_deg = {}) {
    return {std::move(name), lat, lon, 100.0, 0, line, lat_deg, lon_deg};
}

std::vector<std::string> lines(const miscli::Notes& notes) {
    std::vector<std::string> out;
    for (const miscli::Note& n : notes) out.push_back(miscli::note_line(n));
    return out;
}

TEST(FarTargets, NamedWithTheirLineAndDistanceToTheNearestDive) {
    // A degree of the sphere the check takes: 111.195 km.
    const struct {
        const char* what;
        std::vector<Target> targets;
        std::vector<std::string> want;
    } cases[] = {
        {"near the dives, and 499 km east of the last (4.49 degrees): no warning",
         {target("ON", 0.0, 10.2, 2), target("EDGE", 0.0, 14.99, 3)},
         {}},
        {"500.4 km east of the end of dive 3 (4.5 degrees): a warning",
         {target("OVER", 0.0, 15.0, 4)},
         {" warning: Targets file t.txt, line 4: target OVER lies 500 km from every dive of the mission"}},
        {"30 degrees west of the first dive, and 179.5 degrees from the nearest",
         {target("FAR", 0.0, -20.0, 1), target("ANTIPODE", 0.0, -170.0, 9)},
         {" warning: Targets file t.txt, line 1: target FAR lies 3336 km from every dive of the mission",
          " warning: Targets file t.txt, line 9: target ANTIPODE lies 19960 km from every dive of the mission"}},
        {"far whichever way its values are read: only the distance",
         {target("WRONG", 0.0, 0.1, 7, 0.0, 0.1)},
         {" warning: Targets file t.txt, line 7: target WRONG lies 1101 km from every dive of the mission"}},
        {"seven far targets: five named, two counted",
         {target("F1", 40, 0, 1), target("F2", 40, 0, 2), target("NEAR", 0, 10, 3), target("F3", 40, 0, 4),
          target("F4", 40, 0, 5), target("F5", 40, 0, 6), target("F6", 40, 0, 7), target("F7", 40, 0, 8)},
         {" warning: Targets file t.txt, line 1: target F1 lies 4562 km from every dive of the mission",
          " warning: Targets file t.txt, line 2: target F2 lies 4562 km from every dive of the mission",
          " warning: Targets file t.txt, line 4: target F3 lies 4562 km from every dive of the mission",
          " warning: Targets file t.txt, line 5: target F4 lies 4562 km from every dive of the mission",
          " warning: Targets file t.txt, line 6: target F5 lies 4562 km from every dive of the mission",
          " warning: Targets file t.txt: 2 more targets lie over 500 km from every dive of the mission"}},
    };
    const auto dives = equator_dives();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        track::Route route;
        route.targets = c.targets;
        EXPECT_EQ(lines(track::far_target_notes(route, *dives, "t.txt")), c.want);
    }
}

// A mission off the coast at 43.6 N, 10.9 E to 11.2 E, and targets whose
// values were written in decimal degrees where the file takes DDMM.MMM
// (43.667 read as 0 degrees 43.667 minutes): the warning names the values
// that, read as degrees, put the target near the dives.
TEST(FarTargets, ValuesInDecimalDegreesAreNamed) {
    auto t = std::make_unique<track::DiveTable>();
    track::reset_dives(*t);
    t->ndive = 1;
    t->lat1[0] = 43.6f, t->lon1[0] = 10.9f, t->lat2[0] = 43.6f, t->lon2[0] = 11.2f;
    const double as_ddmm_43 = 43.667 / 60.0, as_ddmm_10 = 10.9 / 60.0;
    const struct {
        const char* what;
        Target t;
        std::string keys;  // "-": no warning; "": the distance only
    } cases[] = {
        {"lat=43.667 lon=10.9", target("A", as_ddmm_43, as_ddmm_10, 1, 43.667, 10.9), "lat and lon"},
        {"lat=43.667 lon=1054.0", target("B", as_ddmm_43, 10.9, 1, 43.667, std::nullopt), "lat"},
        {"lat=4340.0 lon=10.9", target("C", 43.6667, as_ddmm_10, 1, std::nullopt, 10.9), "lon"},
        {"lat=4340.0 lon=1054.0", target("D", 43.6667, 10.9, 1, std::nullopt, std::nullopt), "-"},
        {"lat=-43.667 lon=10.9: the sign lost, far either way", target("E", -as_ddmm_43, as_ddmm_10, 1, -43.667, 10.9),
         ""},
        {"a CSV's degrees, far: nothing to read otherwise", target("F", 20.0, 10.9, 1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        track::Route route;
        route.targets = {c.t};
        const miscli::Notes notes = track::far_target_notes(route, *t, "t.txt");
        if (c.keys == "-") {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        const std::string line = miscli::note_line(notes[0]);
        const std::string told = "; its " + c.keys + " read as decimal degrees would put it near them";
        if (c.keys.empty())
            EXPECT_EQ(line.find("decimal"), std::string::npos) << line;
        else
            EXPECT_NE(line.find(told), std::string::npos) << line;
    }
}

TEST(FarTargets, NothingToSayWithoutAPosition) {
    auto t = std::make_unique<track::DiveTable>();
    track::reset_dives(*t);
    t->ndive = 2;
    track::Route route;
    route.targets = {target("FAR", 60.0, -150.0, 1)};
    EXPECT_TRUE(track::far_target_notes(route, *t, "t.txt").empty());
}

}  // namespace
