#include "track/io/text/targets_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "miscli/error.h"

namespace {

using miscli::Failure;
using track::parse_targets;
using track::Route;

struct Want {
    std::string name;
    double lat, lon, radius;
    std::string next;
};

void expect_route(const Route& r, const std::vector<Want>& want) {
    ASSERT_EQ(r.targets.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& t = r.targets[i];
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(t.name, want[i].name);
        EXPECT_NEAR(t.lat, want[i].lat, 1e-9);
        EXPECT_NEAR(t.lon, want[i].lon, 1e-9);
        EXPECT_DOUBLE_EQ(t.radius_m, want[i].radius);
        ASSERT_LT(t.next, r.targets.size());
        EXPECT_EQ(r.targets[t.next].name, want[i].next);
    }
    EXPECT_EQ(r.first, 0u);
}

struct Good {
    const char* what;
    std::string text;
    std::vector<Want> want;
};

TEST(TargetsReader, ReadsEachKindByItsContent) {
    const std::vector<Good> cases{
        {"glider file: signs on the whole value, comments, extra keys kept out",
         "/ mission targets\n"
         "/ name lat lon radius goto\n"
         "NORTH lat=4740.5 lon=-12212.25 radius=1500 goto=SOUTH depth=990 finish=270\n"
         "\n"
         "SOUTH  lat=-3330.0\tlon=15100.6 radius=500 goto=NORTH\n",
         {{"NORTH", 47.0 + 40.5 / 60.0, -(122.0 + 12.25 / 60.0), 1500.0, "SOUTH"},
          {"SOUTH", -33.5, 151.01, 500.0, "NORTH"}}},
        {"glider file: keys in any order, a target that goes to itself, CRLF",
         "END goto=END radius=0 lon=-0030.0 lat=-0015.0\r\n",
         {{"END", -0.25, -0.5, 0.0, "END"}}},
        {"waypoint list: longitude first, the arrival distance, # comments",
         "behavior_name=goto_list\n"
         "# written by hand\n"
         "<start:b_arg>\n"
         "    b_arg: num_legs_to_run(nodim) -2   # traverse once\n"
         "    b_arg: list_when_wpt_dist(m) 250\n"
         "<end:b_arg>\n"
         "<start:waypoints>\n"
         "-7040.0000  4120.0000   # first\n"
         "-7030.5000  4125.1200\n"
         "<end:waypoints>\n",
         {{"WP1", 41.0 + 20.0 / 60.0, -(70.0 + 40.0 / 60.0), 250.0, "WP2"},
          {"WP2", 41.0 + 25.12 / 60.0, -(70.0 + 30.5 / 60.0), 250.0, "WP2"}}},
        {"waypoint list that repeats, with the default arrival distance",
         "behavior_name=goto_list\n"
         "<start:b_arg>\n b_arg: num_legs_to_run(nodim) -1\n<end:b_arg>\n"
         "<start:waypoints>\n0010.0 0020.0\n-0010.0 -0020.0\n<end:waypoints>\n",
         {{"WP1", 20.0 / 60.0, 10.0 / 60.0, 10.0, "WP2"}, {"WP2", -20.0 / 60.0, -10.0 / 60.0, 10.0, "WP1"}}},
        {"CSV with gotos; an empty goto is the next line's",
         "Name, Lat, Lon, Radius_m, Goto\nA,47.5,-124.5,1000,C\nB,-10.25,179.75,50,\nC,0,0,0,B\n",
         {{"A", 47.5, -124.5, 1000.0, "C"}, {"B", -10.25, 179.75, 50.0, "C"}, {"C", 0.0, 0.0, 0.0, "B"}}},
        {"CSV without gotos: in order, the last ends the route",
         "\xEF\xBB\xBFname,lat,lon,radius_m\nA,1,2,3\n\nB,-1,-2,3\n",
         {{"A", 1.0, 2.0, 3.0, "B"}, {"B", -1.0, -2.0, 3.0, "B"}}},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.what);
        expect_route(parse_targets("t", c.text), c.want);
    }
}

struct Bad {
    std::string text;
    Failure failure;
    std::string line;     // the error's reason: the line, "" for the whole file
    std::string context;  // what the fault names
};

TEST(TargetsReader, RefusesDamagedFilesNamingLineAndFault) {
    const std::vector<Bad> cases{
        {"", Failure::targets_empty, "", ""},
        {"/ only a comment\n\n", Failure::targets_empty, "", ""},
        {"hello world\n", Failure::targets_unknown_format, "1", ""},
        {"/ c\nA lat=4740 lon=-12212 radius=10\n", Failure::targets_missing_key, "2", "goto"},
        {"A lon=-12212 radius=10 goto=A\n", Failure::targets_missing_key, "1", "lat"},
        {"A lat=4760.0 lon=0 radius=10 goto=A\n", Failure::targets_bad_value, "1", "lat"},  // 60 minutes
        {"A lat=9100 lon=0 radius=10 goto=A\n", Failure::targets_bad_value, "1", "lat"},
        {"A lat=0 lon=18030 radius=10 goto=A\n", Failure::targets_bad_value, "1", "lon"},
        {"A lat=0 lon=0 radius=-1 goto=A\n", Failure::targets_bad_value, "1", "radius"},
        {"A lat=nan lon=0 radius=1 goto=A\n", Failure::targets_bad_value, "1", "lat"},
        {"A lat=0 lon=0 radius=1 goto=\n", Failure::targets_bad_value, "1", "goto"},
        {"A lat=0 lon=0 radius=1 goto=B\n\nC lat=0 lon=0 radius=1 goto=A\n", Failure::targets_unknown_goto, "1", "B"},
        {"A lat=0 lon=0 radius=1 goto=A\nA lat=1 lon=0 radius=1 goto=A\n", Failure::targets_duplicate_name, "2", "A"},
        {"A lat=0 lon=0 radius=1 goto=A stray\n", Failure::targets_bad_line, "1", ""},
        {"name,lat,lon,radius_m\n", Failure::targets_empty, "", ""},
        {"name,lat,lon,radius_m\nA,1,2\n", Failure::targets_field_count, "2", "4"},
        {"name,lat,lon,radius_m\nA,91,2,3\n", Failure::targets_bad_value, "2", "lat"},
        {"name,lat,lon,radius_m\nA,1,2,x\n", Failure::targets_bad_value, "2", "radius_m"},
        {"name,lat,lon,radius_m\n\"A\",1,2,3\n", Failure::targets_bad_name, "2", ""},
        {"name,lat,lon,radius_m\n,1,2,3\n", Failure::targets_bad_name, "2", ""},
        {"name,lat,lon,radius_m\n\xff,1,2,3\n", Failure::targets_bad_name, "2", ""},
        {"behavior_name=goto_list\n<start:waypoints>\n<end:waypoints>\n", Failure::targets_empty, "", ""},
        {"behavior_name=goto_list\n<start:waypoints>\n", Failure::targets_unclosed, "2", ""},
        {"behavior_name=goto_list\n<start:waypoints>\n1 2\n", Failure::targets_unclosed, "2", ""},
        {"behavior_name=goto_list\n<start:waypoints>\n1 2 3\n<end:waypoints>\n", Failure::targets_bad_line, "3", ""},
        {"behavior_name=goto_list\n<start:waypoints>\n1 9999\n<end:waypoints>\n", Failure::targets_bad_value, "3",
         "lat"},
        {"behavior_name=goto_list\nb_arg: list_when_wpt_dist(m) -5\n", Failure::targets_bad_value, "2",
         "list_when_wpt_dist"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_targets("pilot.txt", c.text);
            ADD_FAILURE() << "read";
        } catch (const miscli::Error& e) {
            EXPECT_EQ(e.failure(), c.failure) << e.line();
            EXPECT_EQ(e.subject(), "pilot.txt");
            EXPECT_EQ(e.reason(), c.line);
            EXPECT_EQ(e.context(), c.context);
        }
    }
}

TEST(TargetsReader, LinesNameTheFileTheLineAndTheFault) {
    const struct {
        std::string text, line;
    } cases[] = {
        {"A lat=0 lon=0 radius=1 goto=B\n", " Targets file p.txt, line 1: goto names \"B\", which no target of the file is"},
        {"A lat=0 lon=0 radius=1\n", " Targets file p.txt, line 1: no goto="},
        {"", " Targets file p.txt: no target"},
    };
    for (const auto& c : cases) {
        try {
            parse_targets("p.txt", c.text);
            ADD_FAILURE() << c.text;
        } catch (const miscli::Error& e) {
            EXPECT_EQ(e.line(), c.line);
        }
    }
}

TEST(TargetsReader, RouteFollowsTheChainOnceRound) {
    const Route loop = parse_targets("t", "A lat=0 lon=0 radius=1 goto=B\nB lat=0 lon=1 radius=1 goto=C\n"
                                          "C lat=0 lon=2 radius=1 goto=A\n");
    EXPECT_EQ(track::route_from(loop, 1), (std::vector<std::size_t>{1, 2, 0}));
    const Route ends = parse_targets("t", "name,lat,lon,radius_m,goto\nA,0,0,1,B\nB,0,1,1,B\nC,0,2,1,A\n");
    EXPECT_EQ(track::route_from(ends, 2), (std::vector<std::size_t>{2, 0, 1}));
    EXPECT_EQ(track::route_from(ends, 1), (std::vector<std::size_t>{1}));
}

TEST(TargetsReader, StartsAtTheNamedTarget) {
    Route r = parse_targets("t", "name,lat,lon,radius_m\nA,0,0,1\nB,0,1,1\n");
    track::start_route_at(r, "t", "B");
    EXPECT_EQ(r.first, 1u);
    try {
        track::start_route_at(r, "t", "Z");
        ADD_FAILURE();
    } catch (const miscli::Error& e) {
        EXPECT_EQ(e.failure(), Failure::targets_unknown_start);
        EXPECT_EQ(e.line(), " --target: no target named \"Z\" in t");
    }
}

TEST(TargetsReader, RefusesTooManyTargetsAndTooManyBytes) {
    std::string many = "name,lat,lon,radius_m\n";
    for (std::size_t i = 0; i <= track::kMaxTargets; ++i) many += "T" + std::to_string(i) + ",0,0,1\n";
    EXPECT_THROW(parse_targets("t", many), miscli::Error);
    EXPECT_THROW(parse_targets("t", std::string(track::kMaxTargetsBytes + 1, '/')), miscli::Error);
}

TEST(TargetsReader, MissingFileIsNoFile) {
    try {
        track::read_targets("/nonexistent/targets");
        ADD_FAILURE();
    } catch (const miscli::Error& e) {
        EXPECT_EQ(e.failure(), Failure::no_file);
    }
}

}  // namespace
