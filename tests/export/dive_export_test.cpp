// The dive table, GeoJSON and KML files read back by the programs that
// consume them: Python's csv and json modules (with the speed over ground
// checked against pyproj's own geodesic), GDAL's ogrinfo and xmllint. Also
// what a writer leaves when it fails: the old file, and no other.
#include "track/export/dive_export.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "miscli/error.h"
#include "miscli/number_text.h"
#include "qpl_support.h"
#include "track/map/map_prep.h"
#include "track/model/epoch_days.h"
#include "track/model/gapfill.h"

namespace {

namespace fs = std::filesystem;
using track::DiveRow;

constexpr float M = track::kMissingValue;
const fs::path kSource = TRACK_SOURCE_DIR;

struct Dive {
    double start, end;  // seconds since 1970
    float lon1, lat1, lon2, lat2, u, v;
    int flag;
    bool full_times;  // else the table has the days only
};

// A Seaglider mission off Cape Cod over two UTC days (west longitudes),
// with a dive whose end fix is missing, a missing current that gap filling
// closes, a flagged current, a dive with days only, and a dive outside the
// drawn range.
const Dive kMission[] = {
    {1752962400, 1752973200, -70.500f, 41.200f, -70.480f, 41.210f, 5.0f, -10.0f, 0, true},
    {1752973800, 1752984600, -70.480f, 41.210f, -70.455f, 41.225f, M, M, 0, true},
    {1752985200, 1752996000, -70.455f, 41.225f, -70.440f, 41.240f, 12.5f, 3.5f, 0, true},
    {1752996600, 1753007400, -70.440f, 41.240f, -70.420f, track::kMissingLat, 4.0f, 4.0f, 0, true},
    {1753008000, 1753018800, -70.410f, 41.250f, -70.395f, 41.262f, 20.0f, -7.5f, 9, true},
    {1753019400, 1753030200, -70.395f, 41.262f, -70.370f, 41.270f, -8.0f, 2.0f, 0, false},
    {1753030800, 1753041600, -70.370f, 41.270f, -70.350f, 41.280f, 1.0f, 1.0f, 0, true},
};
constexpr int kFirst = 1, kLast = 6;

std::vector<DiveRow> mission_rows() {
    auto t = std::make_unique<track::DiveTable>();
    track::reset_dives(*t);
    t->ndive = static_cast<int>(std::size(kMission));
    std::array<int, track::MXPR> day{};
    for (std::size_t i = 0; i < std::size(kMission); ++i) {
        const Dive& d = kMission[i];
        if (d.full_times) {
            t->start_time[i] = d.start;
            t->end_time[i] = d.end;
        }
        t->t1[i] = track::day_of_year(d.start);
        t->t2[i] = track::day_of_year(d.end);
        t->lon1[i] = d.lon1;
        t->lat1[i] = d.lat1;
        t->lon2[i] = d.lon2;
        t->lat2[i] = d.lat2;
        t->u[i] = d.u;
        t->v[i] = d.v;
        t->flag[i] = d.flag;
        day[i] = static_cast<int>(t->t1[i]);
    }
    track::CurrentKinds kinds = track::measured_currents(*t);
    track::fill(t->u, t->v, t->flag, t->ndive);
    track::mark_filled(*t, kinds);
    const track::Selection sel{kFirst, kLast, 0.02f, 0, 5};
    std::optional<qpl::Orientation> orient;
    const auto limits = track::data_limits(*t, kFirst, kLast);
    const track::MapPlacement map = track::place_map(*t, kFirst, kLast, sel.inches_per_cms, *limits, orient);
    return track::dive_rows(*t, day, kinds, sel, map.frame, map.limits, std::nullopt);
}

struct Output {
    int status;
    std::string out;  // standard output and error
};

Output run(const std::string& cmd) {
    Output r{-1, ""};
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int rc = ::pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

// The numbers of each match of pattern's first group in ogrinfo's text
// ("10.6 43.7,10.7 43.8"), in order.
std::vector<std::vector<double>> number_lists(const std::string& ogrinfo, const std::regex& pattern) {
    std::vector<std::vector<double>> out;
    for (std::sregex_iterator it(ogrinfo.begin(), ogrinfo.end(), pattern), end; it != end; ++it) {
        std::string numbers = (*it)[1];
        for (char& c : numbers)
            if (c == ',') c = ' ';
        std::istringstream in(numbers);
        std::vector<double> xs;
        for (double x; in >> x;) xs.push_back(x);
        out.push_back(xs);
    }
    return out;
}

// The geometries of a kind ("LINESTRING", "POINT") ogrinfo lists, in
// feature order: their numbers, longitude first.
std::vector<std::vector<double>> geometries(const std::string& ogrinfo, const std::string& kind) {
    return number_lists(ogrinfo, std::regex("\n  " + kind + R"( \(([^)]*)\))"));
}

// "Feature Count: N" of each layer ogrinfo -so lists, by layer name.
std::map<std::string, int> feature_counts(const std::string& ogrinfo) {
    std::map<std::string, int> out;
    const std::regex layer(R"(Layer name: ([^\n]*)\n(?:[^\n]*\n)*?Feature Count: (\d+))");
    for (std::sregex_iterator it(ogrinfo.begin(), ogrinfo.end(), layer), end; it != end; ++it)
        out[(*it)[1]] = std::stoi((*it)[2]);
    return out;
}

class Export : public ::testing::Test {
protected:
    qpltest::ScratchDir dir;
    std::vector<DiveRow> rows = mission_rows();
};

// The table's first line, and what Python's csv and json modules read of
// the two files (the script says "agrees" where the speed over ground and
// the distance are pyproj's to 0.1 %).
TEST_F(Export, TableAndGeoJsonAsPythonReadsThem) {
    track::write_dive_csv("dives.csv", rows);
    track::write_geojson("dives.geojson", rows);
    EXPECT_EQ(qpltest::lines(qpltest::read_file("dives.csv")).front(),
              "dive,start_time,end_time,start_day,end_day,start_lat,start_lon,end_lat,end_lon,distance_km,"
              "speed_over_ground_cm_s,current_east_cm_s,current_north_cm_s,current_speed_cm_s,"
              "current_towards_deg,flag,current");
    EXPECT_EQ(qpltest::lines(qpltest::read_file("dives.csv"))[1],
              "1,2025-07-19T22:00:00Z,2025-07-20T01:00:00Z,200.91667,201.04167,41.2,-70.5,41.21,-70.48,2.012,"
              "18.63,5,-10,11.18,153.4,0,measured");

    const Output r = run("/usr/bin/python3 '" + (kSource / "tests/export/read_dive_files.py").string() +
                      "' dives.csv dives.geojson");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string time = "start_time,end_time";
    EXPECT_EQ(r.out,
              "columns dive,start_time,end_time,start_day,end_day,start_lat,start_lon,end_lat,end_lon,"
              "distance_km,speed_over_ground_cm_s,current_east_cm_s,current_north_cm_s,current_speed_cm_s,"
              "current_towards_deg,flag,current\n"
              "dive 1: empty -; distance agrees; speed agrees\n"
              "dive 2: empty -; distance agrees; speed agrees\n"
              "dive 3: empty -; distance agrees; speed agrees\n"
              "dive 4: empty end_lat,distance_km,speed_over_ground_cm_s\n"
              "dive 5: empty current; distance agrees; speed agrees\n"
              "dive 6: empty start_time,end_time; distance agrees; speed agrees\n"
              "FeatureCollection of 11 features, members type,features\n"
              "feature of dive 1: LineString of 2 positions; longitude first; properties as the table; "
              "null -; text start_time,end_time,current\n"
              "feature of dive 2: LineString of 2 positions; longitude first; properties as the table; "
              "null -; text start_time,end_time,current\n"
              "feature of dive 3: LineString of 2 positions; longitude first; properties as the table; "
              "null -; text start_time,end_time,current\n"
              "feature of dive 5: LineString of 2 positions; longitude first; properties as the table; "
              "null current; text start_time,end_time\n"
              "feature of dive 6: LineString of 2 positions; longitude first; properties as the table; "
              "null start_time,end_time; text current\n"
              "current of dive 1: LineString of 2 positions; values as the table; note None\n"
              "current of dive 2: LineString of 2 positions; values as the table; "
              "note filled: no value for this dive\n"
              "current of dive 3: LineString of 2 positions; values as the table; note None\n"
              "current of dive 5: LineString of 2 positions; values as the table; note bad (flag 9), not used\n"
              "current of dive 6: LineString of 2 positions; values as the table; note None\n"
              "position of dive 6: Point; at the end fix; properties as the table\n");
}

// ogrinfo's lines of a layer, and its feature counts.
Output ogrinfo(const std::string& options, const std::string& file, const std::string& layer = "") {
    return run("ogrinfo -ro " + options + " '" + file + "'" + (layer.empty() ? "" : " '" + layer + "'"));
}

void expect_lines(const std::vector<std::vector<double>>& got, const std::vector<std::vector<double>>& want,
                  const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t f = 0; f < want.size(); ++f) {
        ASSERT_EQ(got[f].size(), want[f].size()) << what << " feature " << f;
        for (std::size_t k = 0; k < want[f].size(); ++k)
            EXPECT_NEAR(got[f][k], want[f][k], 1e-6) << what << " feature " << f << " number " << k;
    }
}

// The shafts of the KML's current arrows: the first line of each
// MULTILINESTRING ogrinfo lists.
std::vector<std::vector<double>> shafts(const std::string& ogrinfo) {
    std::vector<std::vector<double>> out;
    for (const std::string multi : {"\n  MULTILINESTRING \\(\\(", "\n  GEOMETRYCOLLECTION \\(LINESTRING \\("}) {
        const std::vector<std::vector<double>> found = number_lists(ogrinfo, std::regex(multi + R"(([^)]*)\))"));
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

// The values ogrinfo -al lists for the feature whose dive field is dive:
// "name (Type) = value" lines, from that field to the geometry.
std::string feature_fields(const std::string& ogrinfo, int dive) {
    const std::string from = "  dive (Integer) = " + std::to_string(dive) + "\n";
    const std::size_t at = ogrinfo.find(from);
    if (at == std::string::npos) return "";
    const std::size_t end = ogrinfo.find("\n  Style", at);
    return ogrinfo.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

TEST_F(Export, GeoJsonAndKmlAsGdalReadsThem) {
    track::write_geojson("dives.geojson", rows);
    track::write_kml("dives.kml", "sg664 mission", rows);
    std::vector<std::vector<double>> track, currents;
    const DiveRow* last = nullptr;
    for (const DiveRow& r : rows) {
        if (r.segment_drawn) {
            track.push_back({*r.start_lon, *r.start_lat, *r.end_lon, *r.end_lat});
            last = &r;
        }
        if (r.current_base) currents.push_back({r.current_base->lon, r.current_base->lat, r.current_tip->lon, r.current_tip->lat});
    }
    // The map's 4 arrows and dive 5's bad current, which it leaves out.
    ASSERT_EQ(track.size(), 5u);
    ASSERT_EQ(currents.size(), 5u);

    // GeoJSON: the track's lines, the currents' lines, the newest position.
    const Output summary = ogrinfo("-al -so", "dives.geojson");
    ASSERT_EQ(summary.status, 0) << summary.out;
    EXPECT_EQ(feature_counts(summary.out), (std::map<std::string, int>{{"dives", 11}}));
    EXPECT_NE(summary.out.find("ID[\"EPSG\",4326]"), std::string::npos) << summary.out;
    const std::string features = ogrinfo("-al", "dives.geojson").out;
    std::vector<std::vector<double>> lines = track;
    lines.insert(lines.end(), currents.begin(), currents.end());
    expect_lines(geometries(features, "LINESTRING"), lines, "GeoJSON");
    expect_lines(geometries(features, "POINT"), {{*last->end_lon, *last->end_lat}}, "GeoJSON position");
    for (const auto& [kind, count] : {std::pair{"current", 5}, std::pair{"position", 1}})
        EXPECT_EQ(qpltest::count(features, std::string("  kind (String) = ") + kind + "\n"), count) << kind;
    EXPECT_NE(features.find("  note (String) = bad (flag 9), not used\n"), std::string::npos) << features;
    EXPECT_NE(features.find("  note (String) = filled: no value for this dive\n"), std::string::npos) << features;

    // Both of GDAL's KML readers: libkml's, and its own.
    for (const std::string driver : {"", "--config OGR_SKIP LIBKML"}) {
        SCOPED_TRACE(driver.empty() ? "LIBKML" : "KML");
        const Output kml = ogrinfo(driver + " -al -so", "dives.kml");
        ASSERT_EQ(kml.status, 0) << kml.out;
        EXPECT_EQ(feature_counts(kml.out),
                  (std::map<std::string, int>{{"Track", 5}, {"Currents", 5}, {"sg664 mission", 1}}));
        expect_lines(geometries(ogrinfo(driver + " -al", "dives.kml", "Track").out, "LINESTRING"), track, "Track");
        expect_lines(shafts(ogrinfo(driver + " -al", "dives.kml", "Currents").out), currents, "Currents");
        const Output point = ogrinfo(driver + " -al", "dives.kml", "sg664 mission");
        EXPECT_NE(point.out.find("Last position"), std::string::npos) << point.out;
        expect_lines(geometries(point.out, "POINT"), {{*last->end_lon, *last->end_lat}}, "Last position");
    }
}

// A route over the mission: its targets as points (the active one told),
// its legs as lines, the radius as a polygon in the KML, and each dive's
// progress among the dives' values, as both formats' readers in GDAL see them.
TEST_F(Export, TargetsAndRouteAsGdalReadsThem) {
    track::Route route;
    route.targets = {track::Target{"NEAR", 41.25, -70.40, 500.0, 1}, track::Target{"FAR", 41.30, -70.30, 100.0, 1}};
    track::add_progress(rows, route);
    track::write_geojson("dives.geojson", rows, &route);
    track::write_kml("dives.kml", "sg664 mission", rows, &route);

    const Output summary = ogrinfo("-al -so", "dives.geojson");
    ASSERT_EQ(summary.status, 0) << summary.out;
    // The 11 features of the mission, two targets, one leg.
    EXPECT_EQ(feature_counts(summary.out), (std::map<std::string, int>{{"dives", 14}}));
    const std::string features = ogrinfo("-al", "dives.geojson").out;
    EXPECT_EQ(qpltest::count(features, "  kind (String) = target\n"), 2);
    EXPECT_EQ(qpltest::count(features, "  kind (String) = route\n"), 1);
    EXPECT_NE(features.find("  name (String) = NEAR\n  radius_m (Real) = 500\n  goto (String) = FAR\n"
                            "  active (Integer(Boolean)) = 1\n  POINT (-70.4 41.25)"),
              std::string::npos)
        << features;
    EXPECT_NE(features.find("  from (String) = NEAR\n  to (String) = FAR\n  LINESTRING (-70.4 41.25,-70.3 41.3)"),
              std::string::npos)
        << features;
    // Dive 1 ends 8045.063 m from NEAR, bearing 56.457 degrees (pyproj).
    const std::string dive1 = feature_fields(features, 1);
    EXPECT_NE(dive1.find("  target (String) = NEAR\n  target_distance_km (Real) = 8.045\n"
                         "  target_bearing_deg (Real) = 56.5\n"),
              std::string::npos)
        << dive1;
    // The progress is a word after the arrival, in both formats.
    EXPECT_NE(dive1.find("  progress (String) = " + std::string(track::headway_word(rows[0].progress->headway)) +
                         "\n"),
              std::string::npos)
        << dive1;
    EXPECT_NE(track::headway_word(rows[0].progress->headway), "");

    for (const std::string driver : {"", "--config OGR_SKIP LIBKML"}) {
        SCOPED_TRACE(driver.empty() ? "LIBKML" : "KML");
        const Output kml = ogrinfo(driver + " -al -so", "dives.kml");
        ASSERT_EQ(kml.status, 0) << kml.out;
        EXPECT_EQ(feature_counts(kml.out), (std::map<std::string, int>{
                                               {"Track", 5}, {"Currents", 5}, {"sg664 mission", 1}, {"Targets", 3}}));
        // libkml reads the schema's typed fields.
        if (driver.empty()) {
            EXPECT_NE(ogrinfo(" -al -so", "dives.kml", "Track").out.find("\nprogress: String"), std::string::npos);
        }
        const std::string targets = ogrinfo(driver + " -al", "dives.kml", "Targets").out;
        EXPECT_NE(targets.find("radius 500 m, then FAR; the glider steers for it"), std::string::npos) << targets;
        // The polygon's first point: 500 m due north of NEAR.
        const std::smatch ring = [&] {
            std::smatch m;
            std::regex_search(targets, m, std::regex(R"(POLYGON \(\((-?[0-9.]+) (-?[0-9.]+),)"));
            return m;
        }();
        ASSERT_EQ(ring.size(), 3u) << targets;
        EXPECT_NEAR(std::stod(ring[1]), -70.40, 1e-6);
        EXPECT_NEAR((std::stod(ring[2]) - 41.25) * 111050.0, 500.0, 2.0);
        EXPECT_NE(targets.find("(-70.4 41.25,-70.3 41.3)"), std::string::npos) << targets;
    }
}

// libkml's reader takes the KML's schema: every column a typed field, and
// a dive's values as the table holds them, its flags' wording too.
TEST_F(Export, KmlFieldsAreTypedWithTheTablesValues) {
    track::write_kml("dives.kml", "sg664 mission", rows);
    const Output summary = ogrinfo("-so", "dives.kml", "Track");
    ASSERT_EQ(summary.status, 0) << summary.out;
    for (const char* field :
         {"dive: Integer", "start_time: String", "end_time: String", "start_day: Real", "end_day: Real",
          "start_lat: Real", "start_lon: Real", "end_lat: Real", "end_lon: Real", "distance_km: Real",
          "speed_over_ground_cm_s: Real", "current_east_cm_s: Real", "current_north_cm_s: Real",
          "current_speed_cm_s: Real", "current_towards_deg: Real", "flag: Integer", "current: String",
          "note: String"})
        EXPECT_NE(summary.out.find(std::string("\n") + field + " (0.0)\n"), std::string::npos) << field;

    const std::string track = ogrinfo("-al", "dives.kml", "Track").out;
    EXPECT_EQ(feature_fields(track, 1),
              "  dive (Integer) = 1\n"
              "  start_time (String) = 2025-07-19T22:00:00Z\n"
              "  end_time (String) = 2025-07-20T01:00:00Z\n"
              "  start_day (Real) = 200.91667\n"
              "  end_day (Real) = 201.04167\n"
              "  start_lat (Real) = 41.2\n"
              "  start_lon (Real) = -70.5\n"
              "  end_lat (Real) = 41.21\n"
              "  end_lon (Real) = -70.48\n"
              "  distance_km (Real) = 2.012\n"
              "  speed_over_ground_cm_s (Real) = 18.63\n"
              "  current_east_cm_s (Real) = 5\n"
              "  current_north_cm_s (Real) = -10\n"
              "  current_speed_cm_s (Real) = 11.18\n"
              "  current_towards_deg (Real) = 153.4\n"
              "  flag (Integer) = 0\n"
              "  current (String) = measured\n");
    const std::string currents = ogrinfo("-al", "dives.kml", "Currents").out;
    const std::string bad = feature_fields(currents, 5);
    EXPECT_NE(bad.find("  flag (Integer) = 9\n  note (String) = bad (flag 9), not used\n"),
              std::string::npos)
        << bad;
    EXPECT_NE(feature_fields(currents, 2).find("  note (String) = filled: no value for this dive\n"), std::string::npos)
        << currents;
}

// An XPath 1.0 expression over the KML file, as xmllint prints it (a
// line each node), without the last line end.
std::string xpath(const std::string& expression) {
    const Output r = run("xmllint --xpath \"" + expression + "\" dives.kml");
    EXPECT_EQ(r.status, 0) << expression << "\n" << r.out;
    return r.out.ends_with('\n') ? r.out.substr(0, r.out.size() - 1) : r.out;
}

std::string element(const std::string& path) {
    std::string out;
    std::istringstream in(path);
    for (std::string step; std::getline(in, step, '/');)
        out += "/*[local-name()='" + step + "']";
    return out;
}

TEST_F(Export, KmlIsValidXmlWithTheMapsColoursAndTimes) {
    // A name may hold any byte: a control character and each maximal
    // subpart of bytes that are no UTF-8 (stray continuation bytes, an
    // overlong '<') become U+FFFD; markup characters are escaped; the
    // dialogue's padding goes.
    track::write_kml("dives.kml", "p664\x01 \xff<&>\x80\xBF\xC0\xBC.SCI        ", rows);
    const Output lint = run("xmllint --noout dives.kml");
    EXPECT_EQ(lint.status, 0) << lint.out;
    EXPECT_EQ(lint.out, "");

    EXPECT_EQ(xpath("namespace-uri(/*)"), "http://www.opengis.net/kml/2.2");
    EXPECT_EQ(xpath("string(" + element("kml/Document/name") + ")"),
              "p664\uFFFD \uFFFD<&>\uFFFD\uFFFD\uFFFD\uFFFD.SCI");
    // The map's blue and green for the track's days, its red for the arrows.
    const struct {
        const char* style;
        const char* colour;
    } styles[] = {{"track-colour-1", "ffff0000"}, {"track-colour-3", "ff00ff00"}, {"current", "ff0000ff"}};
    for (const auto& c : styles) {
        EXPECT_EQ(xpath("string(" + element("kml/Document/Style") + "[@id='" + c.style + "']" +
                        element("LineStyle/color") + ")"),
                  c.colour)
            << c.style;
    }
    std::string colours, names;
    for (const DiveRow& r : rows) {
        if (!r.segment_drawn) continue;
        colours += (colours.empty() ? "" : "\n") + ("#track-colour-" + std::to_string(r.segment_colour));
        names += (names.empty() ? "" : "\n") + ("Dive " + std::to_string(r.dive));
    }
    const std::string track = element("kml/Document/Folder") + "[*[local-name()='name']='Track']";
    EXPECT_EQ(xpath(track + element("Placemark/styleUrl") + "/text()"), colours);
    EXPECT_EQ(xpath(track + element("Placemark/name") + "/text()"), names);
    // Times where the dive has them: all but dive 6, in both folders.
    EXPECT_EQ(xpath(track + element("Placemark/TimeSpan/begin") + "/text()"),
              "2025-07-19T22:00:00Z\n2025-07-20T01:10:00Z\n2025-07-20T04:20:00Z\n2025-07-20T10:40:00Z");
    EXPECT_EQ(xpath("count(//*[local-name()='TimeSpan'])"), "8");
    const std::string currents = element("kml/Document/Folder") + "[*[local-name()='name']='Currents']";
    EXPECT_EQ(xpath("string(" + currents + element("Placemark/description") + ")"),
              "11.18 cm/s towards 153.4 degrees true (measured)");
}

// The numbers of every file as the table holds them: the file's floats
// whole (43.525, not 43.525002 or 43.525000; a negative zero as 0; a
// large value as its shortest text), days made from the file's times
// (00:40 on day 201 is 201.02778, where the float says 201.02777),
// computed values to their column's decimals, filled currents too. The
// distances and speeds are pyproj's.
TEST_F(Export, NumbersAreTheShortestTextOfWhatTheTableHolds) {
    constexpr double k0040 = 1752972000.0;  // 2025-07-20T00:40:00Z
    const struct {
        float lon1, lat1, lon2, lat2, u, v;
        int flag;
    } dives[] = {
        {-0.0f, 43.525f, 0.01f, 43.5f, -0.0f, 8.4f, 0},
        {0.01f, 43.5f, 0.02f, 43.51f, M, M, 9},  // filled from its neighbours
        {0.02f, 43.51f, 0.03f, 43.52f, 3.0f, 8.5f, 0},
        {0.03f, 43.52f, 0.04f, 43.53f, 12.345678f, 1.0e6f, 0},
    };
    auto t = std::make_unique<track::DiveTable>();
    track::reset_dives(*t);
    t->ndive = static_cast<int>(std::size(dives));
    std::array<int, track::MXPR> day{};
    for (std::size_t i = 0; i < std::size(dives); ++i) {
        const auto& d = dives[i];
        // An hour each, 4000 s apart.
        t->start_time[i] = k0040 + 4000.0 * static_cast<double>(i);
        t->end_time[i] = t->start_time[i] + 3600.0;
        t->t1[i] = track::day_of_year(t->start_time[i]);
        t->t2[i] = track::day_of_year(t->end_time[i]);
        t->lon1[i] = d.lon1;
        t->lat1[i] = d.lat1;
        t->lon2[i] = d.lon2;
        t->lat2[i] = d.lat2;
        t->u[i] = d.u;
        t->v[i] = d.v;
        t->flag[i] = d.flag;
        day[i] = static_cast<int>(t->t1[i]);
    }
    ASSERT_EQ(miscli::shortest_text(t->t1[0]), "201.02777");
    track::CurrentKinds kinds = track::measured_currents(*t);
    track::fill(t->u, t->v, t->flag, t->ndive);
    track::mark_filled(*t, kinds);
    const track::Selection sel{1, t->ndive, 0.02f, 0, 5};
    std::optional<qpl::Orientation> orient;
    const auto limits = track::data_limits(*t, 1, t->ndive);
    const track::MapPlacement map = track::place_map(*t, 1, t->ndive, sel.inches_per_cms, *limits, orient);
    const std::vector<DiveRow> mission = track::dive_rows(*t, day, kinds, sel, map.frame, map.limits, std::nullopt);

    track::write_dive_csv("dives.csv", mission);
    const std::vector<std::string> table = qpltest::lines(qpltest::read_file("dives.csv"));
    ASSERT_EQ(table.size(), 5u);
    const std::string times = "2025-07-20T00:40:00Z,2025-07-20T01:40:00Z,";
    EXPECT_EQ(table[1], "1," + times + "201.02778,201.06944,43.525,0,43.5,0.01,2.893,80.36,0,8.4,8.40,0.0,0,measured");
    EXPECT_EQ(table[2].substr(table[2].find(",43.5,")), ",43.5,0.01,43.51,0.02,1.374,38.17,1.50,8.45,8.58,10.1,0,filled");
    EXPECT_EQ(table[4].substr(table[4].find(",43.52,")),
              ",43.52,0.03,43.53,0.04,1.374,38.17,12.345678,1e+06,1000000.00,0.0,0,measured");

    // GeoJSON: the same numbers as numbers, a real one with its point.
    track::write_geojson("dives.geojson", mission);
    const std::string json = qpltest::read_file("dives.geojson");
    for (const char* part :
         {R"("coordinates":[[0.0,43.525],[0.01,43.5]])",
          R"("start_day":201.02778,"end_day":201.06944,"start_lat":43.525,"start_lon":0.0,"end_lat":43.5,)",
          R"("current_east_cm_s":0.0,"current_north_cm_s":8.4,"current_speed_cm_s":8.4,"current_towards_deg":0.0,)",
          R"("current_east_cm_s":1.5,"current_north_cm_s":8.45,"current_speed_cm_s":8.58,)",
          R"("current_east_cm_s":12.345678,"current_north_cm_s":1e+06,"current_speed_cm_s":1e+06,)"})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;

    // KML: the fixes whole, the arrows' ends (computed) to 1e-6 degree.
    track::write_kml("dives.kml", "m", mission);
    const std::string kml = qpltest::read_file("dives.kml");
    for (const char* part : {"<coordinates>0,43.525 0.01,43.5</coordinates>", "start_day: 201.02778\n",
                             "<description>9.01 cm/s towards 19.4 degrees true (measured)</description>"})
        EXPECT_NE(kml.find(part), std::string::npos) << part << "\n" << kml;
    const std::regex arrow(R"(<coordinates>-?\d+\.\d{6},-?\d+\.\d{6} -?\d+\.\d{6},-?\d+\.\d{6}</coordinates>)");
    EXPECT_TRUE(std::regex_search(kml, arrow)) << kml;
}

// RFC 7946 across 180 degrees: a line whose short way crosses it is cut
// there in two (the latitude at the cut in proportion), one that does not
// stays whole, an end on 180 itself counts on the other end's side; the
// KML keeps each line whole, for viewers draw the short way.
TEST_F(Export, LinesAcross180AreCutInTheGeoJsonOnly) {
    const struct {
        const char* what;
        double lon1, lat1, lon2, lat2;
        const char* geometry;
    } cases[] = {
        {"eastward across", 179.9, -17.0, -179.9, -17.2,
         R"({"type":"MultiLineString","coordinates":[[[179.9,-17.0],[180.0,-17.1]],[[-180.0,-17.1],[-179.9,-17.2]]]})"},
        {"westward across", -179.5, 10.0, 179.5, 11.0,
         R"({"type":"MultiLineString","coordinates":[[[-179.5,10.0],[-180.0,10.5]],[[180.0,10.5],[179.5,11.0]]]})"},
        {"near but not across", 179.1, 1.0, 179.9, 2.0,
         R"({"type":"LineString","coordinates":[[179.1,1.0],[179.9,2.0]]})"},
        {"the long way is not the short way", -170.0, 0.0, 10.0, 1.0,
         R"({"type":"LineString","coordinates":[[-170.0,0.0],[10.0,1.0]]})"},
        {"ending on 180", -179.5, 5.0, 180.0, 5.5,
         R"({"type":"LineString","coordinates":[[-179.5,5.0],[-180.0,5.5]]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiveRow r;
        r.dive = 7;
        r.segment_drawn = true;
        r.start_lon = c.lon1;
        r.start_lat = c.lat1;
        r.end_lon = c.lon2;
        r.end_lat = c.lat2;
        // The current along the same line.
        r.current_east_cm_s = 1.0;
        r.current_north_cm_s = 1.0;
        r.current_base = track::GeoPoint{c.lon1, c.lat1};
        r.current_tip = track::GeoPoint{c.lon2, c.lat2};
        const std::vector<DiveRow> one{r};
        track::write_geojson("dives.geojson", one);
        const std::string json = qpltest::read_file("dives.geojson");
        EXPECT_EQ(qpltest::count(json, std::string(R"({"type":"Feature","geometry":)") + c.geometry), 2) << json;
        EXPECT_EQ(run("ogrinfo -ro -q dives.geojson").status, 0);

        track::write_kml("dives.kml", "m", one);
        const std::string kml = qpltest::read_file("dives.kml");
        const std::string whole = "<coordinates>" + miscli::number_text(c.lon1) + "," + miscli::number_text(c.lat1) +
                                  " " + miscli::number_text(c.lon2) + "," + miscli::number_text(c.lat2) + "</coordinates>";
        EXPECT_NE(kml.find(whole), std::string::npos) << kml;
    }
}

// ---------------------------------------------------------------- failures

using Writer = std::function<void(const std::string&, const std::vector<DiveRow>&)>;
const struct {
    const char* ext;
    Writer write;
} kWriters[] = {
    {"csv", [](const std::string& p, const std::vector<DiveRow>& r) { track::write_dive_csv(p, r); }},
    {"geojson", [](const std::string& p, const std::vector<DiveRow>& r) { track::write_geojson(p, r); }},
    {"kml", [](const std::string& p, const std::vector<DiveRow>& r) { track::write_kml(p, "m", r); }},
};

std::vector<std::string> folder_files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(".")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Export, AFailedWriteLeavesTheOldFileAndNoOther) {
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.ext);
        const std::string name = std::string("dives.") + w.ext;
        EXPECT_EQ(qpltest::fatal_line([&] { w.write("absent/" + name, rows); }),
                  " Cannot create absent/" + name + ": No such file or directory");

        // Over a file-size limit: the write fails part way.
        qpltest::write_file(name, "the old file\n");
        const std::string line = qpltest::fatal_line_within_file_size(512, [&] { w.write(name, rows); });
        EXPECT_EQ(line, " Cannot write " + name + ": File too large");
        EXPECT_EQ(qpltest::read_file(name), "the old file\n");
        EXPECT_EQ(folder_files(), std::vector<std::string>{name});

        // Within it, the file is replaced.
        w.write(name, rows);
        EXPECT_GT(fs::file_size(name), 512u);
        fs::remove(name);
    }
}

// libxml2 allocations that fail after the first n: each time a typed
// error and no file, until n is large enough for the whole document.
std::size_t allocations_left = 0;
void* failing_malloc(std::size_t n) { return allocations_left-- > 0 ? std::malloc(n) : nullptr; }
void* failing_realloc(void* p, std::size_t n) { return allocations_left-- > 0 ? std::realloc(p, n) : nullptr; }
char* failing_strdup(const char* s) { return allocations_left-- > 0 ? ::strdup(s) : nullptr; }

TEST_F(Export, KmlWriterOutOfMemoryIsATypedError) {
    xmlFreeFunc free_fn = nullptr;
    xmlMallocFunc malloc_fn = nullptr;
    xmlReallocFunc realloc_fn = nullptr;
    xmlStrdupFunc strdup_fn = nullptr;
    ASSERT_EQ(xmlMemGet(&free_fn, &malloc_fn, &realloc_fn, &strdup_fn), 0);
    int failures = 0;
    bool written = false;
    for (std::size_t n = 0; n < 200 && !written; ++n) {
        allocations_left = n;
        ASSERT_EQ(xmlMemSetup(std::free, failing_malloc, failing_realloc, failing_strdup), 0);
        try {
            track::write_kml("dives.kml", "m", rows);
            written = true;
        } catch (const miscli::Error& e) {
            ++failures;
            EXPECT_EQ(e.failure(), miscli::Failure::system);
            EXPECT_EQ(e.line(), " Cannot write dives.kml: out of memory") << n;
            EXPECT_EQ(folder_files(), std::vector<std::string>{}) << n;
        }
        xmlMemSetup(free_fn, malloc_fn, realloc_fn, strdup_fn);
    }
    EXPECT_TRUE(written);
    EXPECT_GT(failures, 0);
    EXPECT_EQ(run("xmllint --noout dives.kml").status, 0);
}

}  // namespace
