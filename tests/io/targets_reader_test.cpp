/*
 * Checks how text naming a pilot's targets becomes a route, and how faulty text is refused. Most
 * tests hand a string straight to parse_targets, so no file is needed; it either returns a Route,
 * whose targets point at each other by index, or throws miscli::Error with a failure kind, a file
 * name, a line and a context. Accepted text is compared through expect_route or field by field,
 * refused text by catching the error and reading those parts. The last tests take a parsed Route
 * further, through route_from and start_route_at, then try the size limits and a path that cannot
 * be opened.
 */
#include "track/io/text/targets_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "miscli/error.h"

namespace {

using miscli::Failure;
using track::parse_targets;
using track::Route;

// One expected target, in decimal degrees and metres whatever notation the text used. The goto is
// held as a name, so a case reads like the file it describes; expect_route turns the parsed index
// back into a name to compare.
struct Want {
    std::string name;
    double lat, lon, radius;
    std::string next;
};

// An ASSERT here leaves only this helper, so the caller's loop still goes on to its next case. The
// sizes are compared first because the loop indexes r.targets by the positions in want.
void expect_route(const Route& r, const std::vector<Want>& want) {
    ASSERT_EQ(r.targets.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& t = r.targets[i];
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(t.name, want[i].name);
        // Degrees are compared within 1e-9, since degrees plus minutes over 60 may round
        // differently in the parser and in the table; the radius involves no such sum.
        EXPECT_NEAR(t.lat, want[i].lat, 1e-9);
        EXPECT_NEAR(t.lon, want[i].lon, 1e-9);
        EXPECT_DOUBLE_EQ(t.radius_m, want[i].radius);
        // The index has to be within the list before the next line uses it to look up a name.
        ASSERT_LT(t.next, r.targets.size());
        EXPECT_EQ(r.targets[t.next].name, want[i].next);
    }
    // Parsing alone starts the route at the first target of the file, even when the gotos lead
    // elsewhere; start_route_at is what moves it.
    EXPECT_EQ(r.first, 0u);
}

// One text that has to be accepted, with the targets it gives in file order.
struct Good {
    const char* what;
    std::string text;
    std::vector<Want> want;
};

// Every case is parsed under the same name, "t", so only the text can tell the three formats
// apart.
TEST(TargetsReader, ReadsEachKindByItsContent) {
    // Glider files and waypoint lists write degrees and minutes as one number: 4740.5 is 47
    // degrees 40.5 minutes, 47.675. The sign covers the whole value, so -3330.0 is -33.5 and
    // -0015.0 is -0.25 although its degrees are zero. Waypoints have no names and become WP1, WP2
    // and so on; with num_legs_to_run -1 the last leads back to the first, with -2 it leads to
    // itself. In CSV an empty goto means the following row, and a last row without one leads to
    // itself.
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
        {"CSV: a radius of the Earth's own",
         "name,lat,lon,radius_m\nGLOBE,0,0,6371000\n", {{"GLOBE", 0.0, 0.0, 6371000.0, "GLOBE"}}},
        {"CSV without gotos: in order, the last ends the route",
         "\xEF\xBB\xBFname,lat,lon,radius_m\nA,1,2,3\n\nB,-1,-2,3\n",
         {{"A", 1.0, 2.0, 3.0, "B"}, {"B", -1.0, -2.0, 3.0, "B"}}},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.what);
        expect_route(parse_targets("t", c.text), c.want);
    }
}

// One text that has to be refused, with the parts of the error expected for it. The line is a
// string because the error carries it as text.
struct Bad {
    std::string text;
    Failure failure;
    std::string line;     // the error's reason: the line, "" for the whole file
    std::string context;  // what the fault names
};

TEST(TargetsReader, RefusesDamagedFilesNamingLineAndFault) {
    // Comment and blank lines count towards the line number. The range cases sit just past a
    // limit: 4760.0 has 60 minutes, 9100 is 91 degrees, 18030 is 180.5 degrees. An unknown goto is
    // reported at the line that holds it, a repeated name at its second use, and an unclosed
    // section at the line that opens it, even if waypoints follow. For a wrong field count the
    // context is the number expected, 4. A radius of 6371000 is accepted above, so 6371000.5 is
    // already too large.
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
        // A radius no larger than the Earth's.
        {"A lat=0 lon=0 radius=1" + std::string(300, '0') + " goto=A\n", Failure::targets_radius_beyond_earth, "1", "radius"},
        {"A lat=0 lon=0 radius=6371000.5 goto=A\n", Failure::targets_radius_beyond_earth, "1", "radius"},
        {"name,lat,lon,radius_m\nA,1,2,7000000\n", Failure::targets_radius_beyond_earth, "2", "radius_m"},
        {"behavior_name=goto_list\nb_arg: list_when_wpt_dist(m) 1000000000\n", Failure::targets_radius_beyond_earth, "2",
         "list_when_wpt_dist"},
        // A header whose names only begin with the CSV's is no CSV header.
        {"name,lat_ddmm,lon,radius_m\nA,1,2,3\n", Failure::targets_unknown_format, "1", ""},
        {"name,lat,lon,radius_m,goto_x\nA,1,2,3,A\n", Failure::targets_unknown_format, "1", ""},
        {"names,lat,lon,radius_m\nA,1,2,3\n", Failure::targets_unknown_format, "1", ""},
        {"name,lat,lon,radius\nA,1,2,3\n", Failure::targets_unknown_format, "1", ""},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_targets("pilot.txt", c.text);
            // Reached only if nothing was thrown. The failure is recorded without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const miscli::Error& e) {
            EXPECT_EQ(e.failure(), c.failure) << e.line();
            EXPECT_EQ(e.subject(), "pilot.txt");
            // The reason holds the line number alone, and is empty when the fault belongs to the
            // whole file, as with a file that has no targets.
            EXPECT_EQ(e.reason(), c.line);
            EXPECT_EQ(e.context(), c.context);
        }
    }
}

// Names go as they are into tables, files, pages and terminals: a
// control character of any kind is refused, in each kind of file that
// names its targets; markup characters and other text pass (they are
// escaped where each file needs it).
TEST(TargetsReader, NamesHoldNoControlCharacters) {
    // The names are std::string so that the NUL case can give its length, 3, and not end at the
    // NUL. Some literals are split because a hex escape takes every hex digit after it: "\x9B31m"
    // would be read as one oversized escape. The overlong case, E0 9F BF, spells U+07FF in three
    // bytes where UTF-8 allows only two.
    const struct {
        const char* what;
        std::string name;
    } refused[] = {
        {"NUL", std::string("A\0B", 3)},
        {"escape", "A\x1b[2JB"},
        {"tab", "A\tB"},
        {"DEL", "A\x7f"},
        {"U+0080, the first C1 control", "A\xC2\x80"},
        {"U+009B, CSI", "A\xC2\x9B" "31m"},
        {"U+009F, the last C1 control", "A\xC2\x9F"},
        {"a raw C1 byte", "A\x9B"},
        {"U+061C, the Arabic letter mark", "A\xD8\x9C"},
        {"U+200E, left-to-right mark", "A\xE2\x80\x8E"},
        {"U+200F, right-to-left mark", "A\xE2\x80\x8F"},
        {"U+202A, left-to-right embedding", "A\xE2\x80\xAA"},
        {"U+202E, right-to-left override", "gpj.\xE2\x80\xAE" "exe"},
        {"U+2066, left-to-right isolate", "A\xE2\x81\xA6"},
        {"U+2069, pop directional isolate", "A\xE2\x81\xA9"},
        {"U+2028, line separator", "A\xE2\x80\xA8" "B"},
        {"U+2029, paragraph separator", "A\xE2\x80\xA9" "B"},
        {"an overlong sequence", "A\xE0\x9F\xBF"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Each name is tried as a CSV row and, where possible, as a glider line. The glider line
        // uses the same name as its goto, so an unknown goto cannot be the reason for the refusal.
        std::vector<std::string> files{"name,lat,lon,radius_m\n" + c.name + ",1,2,3\n"};
        // A tab parts a glider file's words.
        if (c.name.find('\t') == std::string::npos)
            files.push_back(c.name + " lat=0 lon=0 radius=1 goto=" + c.name + "\n");
        for (const std::string& text : files) {
            try {
                parse_targets("t", text);
                ADD_FAILURE() << "read";
            } catch (const miscli::Error& e) {
                EXPECT_EQ(e.failure(), Failure::targets_bad_name) << e.line();
            }
        }
    }
    // Text that is no control passes as it is: the neighbours of the
    // refused ranges, accents, markup.
    const std::string kept[] = {
        "A\xC2\xA0" "B",        // U+00A0, no-break space: after the C1 controls
        "~\xC2\xA1",            // U+007E before DEL, U+00A1
        "A\xE2\x80\x8D" "B",   // U+200D, zero-width joiner: before the marks
        "A\xE2\x80\xA7",       // U+2027, before the line separator
        "A\xE2\x80\xAF",       // U+202F, after the overrides
        "M\xC3\xA9t\xC3\xA9o",  // Météo
        "</script><script>alert(1)</script>",
        "<!--<script>",
        "a&b'c>d",
    };
    // The comparison is byte for byte: a name comes back neither escaped, trimmed nor normalised.
    for (const std::string& name : kept) {
        SCOPED_TRACE(name);
        const Route r = parse_targets("t", "name,lat,lon,radius_m\n" + name + ",1,2,3\n");
        ASSERT_EQ(r.targets.size(), 1u);
        EXPECT_EQ(r.targets[0].name, name);
    }
}

// Each target keeps its line, for warnings that name it; a file of
// degrees and minutes keeps each value read as decimal degrees, where it
// can be such.
TEST(TargetsReader, TargetsKeepTheirLineAndTheirValuesAsDegrees) {
    using Degrees = std::optional<double>;
    // An absent optional means the value cannot be decimal degrees, which 0.0 could not express.
    // In a glider file 43.667 is valid as 0 degrees 43.667 minutes and also as a latitude in
    // degrees, so it is kept; 1054.0 is 10 degrees 54 minutes but lies beyond 180, so it is not.
    // Latitude and longitude are judged separately, and a CSV, already in degrees, has neither.
    const struct {
        const char* what;
        std::string text;
        std::size_t line;
        Degrees lat, lon;
    } cases[] = {
        {"glider file in decimal degrees by mistake", "/ c\n\nSLOPE lat=43.667 lon=-9.5 radius=5000 goto=SLOPE\n", 3,
         43.667, -9.5},
        {"glider file whose latitude alone is in decimal degrees", "A lat=43.667 lon=1054.0 radius=1 goto=A\n", 1,
         43.667, std::nullopt},
        {"glider file whose values cannot be degrees", "A lat=4340.0 lon=-12212.25 radius=1 goto=A\n", 1,
         std::nullopt, std::nullopt},
        {"glider file whose longitude can be degrees", "A lat=-4340.0 lon=-12.25 radius=1 goto=A\n", 1, std::nullopt,
         -12.25},
        {"waypoint list: longitude first", "behavior_name=goto_list\n<start:waypoints>\n-9.5 43.667\n<end:waypoints>\n",
         3, 43.667, -9.5},
        {"CSV: decimal degrees already", "# c\nname,lat,lon,radius_m\nA,43.667,-9.5,1\n", 3, std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Route r = parse_targets("t", c.text);
        ASSERT_EQ(r.targets.size(), 1u);
        EXPECT_EQ(r.targets[0].line, c.line);
        // Two absent values compare equal, and present ones have to match exactly, since the
        // number is kept as read and not converted.
        EXPECT_EQ(r.targets[0].lat_as_degrees, c.lat);
        EXPECT_EQ(r.targets[0].lon_as_degrees, c.lon);
    }
}

// Compares the whole message, including its leading space and the wording for a file without
// targets, which names no line. A change of wording in the parser's errors has to be made here
// too.
TEST(TargetsReader, LinesNameTheFileTheLineAndTheFault) {
    const struct {
        std::string text, line;
    } cases[] = {
        {"A lat=0 lon=0 radius=1 goto=B\n", " Targets file p.txt, line 1: goto names \"B\", which no target of the file is"},
        {"A lat=0 lon=0 radius=1\n", " Targets file p.txt, line 1: no goto="},
        {"", " Targets file p.txt: no target"},
        {"A lat=0 lon=0 radius=10000000 goto=A\n",
         " Targets file p.txt, line 1: the value of radius is larger than the Earth's radius, 6371000 m"},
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

// The route lists indices, beginning with the start and ending before a target would come up
// twice. In the loop, starting at 1 gives B, C, A and stops because A leads back to B. In the
// second file B leads to itself, so starting at 2 gives C, A, B, and starting at 1 gives B alone.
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
    // The route is changed in place: only its starting index moves, from 0 to 1 for B. The file
    // name is passed along for the message of a name that is not found.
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
    // The loop includes kMaxTargets itself, so it writes one row more than the limit. The numbered
    // names keep the rows distinct, so no duplicate name can cause the refusal.
    for (std::size_t i = 0; i <= track::kMaxTargets; ++i) many += "T" + std::to_string(i) + ",0,0,1\n";
    EXPECT_THROW(parse_targets("t", many), miscli::Error);
    EXPECT_THROW(parse_targets("t", std::string(track::kMaxTargetsBytes + 1, '/')), miscli::Error);
}

// Unlike parse_targets, read_targets takes a path and opens it, so a file that is not there has
// its own failure kind, apart from those for bad content.
TEST(TargetsReader, MissingFileIsNoFile) {
    try {
        track::read_targets("/nonexistent/targets");
        ADD_FAILURE();
    } catch (const miscli::Error& e) {
        EXPECT_EQ(e.failure(), Failure::no_file);
    }
}

}  // namespace
