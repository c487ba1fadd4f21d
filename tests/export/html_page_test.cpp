// The web page's text: the SVG drawing inline and sized by the page, the
// layer of dives over it in SVG units with their values, the newest dive
// marked, the title, nothing fetched, and the file written whole or not
// at all. What the page does in a browser is tested in tests/web.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "orientation_support.h"
#include "miscli/error.h"
#include "qpl_support.h"
#include "track/export/dive_export.h"
#include "track/export/html_page.h"

namespace {

using track::DiveRow;
using track::HtmlPage;

// A page as the plot library writes it in SVG, its drawing cut short.
const char* const kSvg =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"576pt\" "
    "height=\"720pt\" viewBox=\"0 0 576 720\" version=\"1.1\">\n"
    "<g id=\"surface1\">\n<path style=\"stroke:none;\" d=\"M 72 72 L 144 144 Z\"/>\n</g>\n</svg>\n";

// Dive 7: every value known, segment and arrow drawn.
DiveRow full_row() {
    DiveRow r;
    r.dive = 7;
    r.start_time = 1752991200.4;
    r.end_time = 1752996816.0;
    r.start_day = 201.25;
    r.end_day = 201.315;
    r.start_lat = 43.123456;
    r.start_lon = -10.5;
    r.end_lat = 43.1;
    r.end_lon = -10.49;
    r.distance_km = 1.26749;
    r.speed_over_ground_cm_s = 22.56;
    r.current_east_cm_s = 1.24;
    r.current_north_cm_s = -10.26;
    r.current_speed_cm_s = 10.33;
    r.current_towards_deg = 173.2;
    r.flag = 0;
    r.current = track::CurrentKind::measured;
    r.segment_drawn = true;
    r.segment_colour = 3;
    r.segment_start = {1.0f, 2.0f};
    r.segment_end = {1.5f, 2.25f};
    r.arrow_drawn = true;
    r.arrow_base = {1.25f, 2.125f};
    r.arrow_tip = {1.25f, 1.5f};
    return r;
}

// Dive 8: no position, so nothing drawn.
DiveRow undrawn_row() {
    DiveRow r;
    r.dive = 8;
    r.start_day = 201.4;
    return r;
}

// Dive 9: days of the year only, no current, its segment alone.
DiveRow bare_row() {
    DiveRow r;
    r.dive = 9;
    r.start_day = 201.5;
    r.end_day = 201.56789;
    r.segment_drawn = true;
    r.segment_start = {2.0f, 3.0f};
    r.segment_end = {2.5f, 3.5f};
    return r;
}

struct Fixture {
    std::vector<DiveRow> rows{bare_row(), full_row(), undrawn_row()};  // not in dive order
    HtmlPage page() const {
        HtmlPage p;
        p.mission = "sg104";
        p.first_dive = 7;
        p.last_dive = 9;
        p.svg = qpl::svg_drawing_of(kSvg);
        p.geometry = track::html_geometry(qpltest::kPortrait);
        p.rows = rows;
        return p;
    }
};

std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t a = text.find(from);
    if (a == std::string::npos) return "<no " + from + ">";
    const std::size_t b = text.find(to, a + from.size());
    return b == std::string::npos ? "<no " + to + ">" : text.substr(a, b + to.size() - a);
}

TEST(HtmlGeometry, PagePointsBecomeSvgPointsFromTheTopLeft) {
    const struct {
        qpl::Orientation orient;
        track::PagePoint page;
        double x, y;
    } cases[] = {
        {qpltest::kPortrait, {0.0f, 0.0f}, 0.0, 720.0},  {qpltest::kPortrait, {8.0f, 10.0f}, 576.0, 0.0}, {qpltest::kPortrait, {1.0f, 2.0f}, 72.0, 576.0},
        {qpltest::kLandscape, {0.0f, 0.0f}, 0.0, 576.0},  {qpltest::kLandscape, {10.0f, 8.0f}, 720.0, 0.0}, {qpltest::kLandscape, {1.0f, 2.0f}, 72.0, 432.0},
        {qpltest::kPortrait, {0.5f, 9.5f}, 36.0, 36.0},
    };
    for (const auto& c : cases) {
        const track::SvgPoint p = track::to_svg(track::html_geometry(c.orient), c.page);
        EXPECT_DOUBLE_EQ(p.x, c.x) << c.orient << " " << c.page.x << "," << c.page.y;
        EXPECT_DOUBLE_EQ(p.y, c.y) << c.orient << " " << c.page.x << "," << c.page.y;
    }
}

TEST(HtmlPage, TheDrawingGoesInlineSizedByThePage) {
    const Fixture f;
    const std::string text = track::html_page_text(f.page());
    EXPECT_EQ(text.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">", 0), 0u);
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    EXPECT_EQ(qpltest::count(text, "<svg"), 1);
    EXPECT_EQ(qpltest::count(text, "</svg>"), 1);
    // The root keeps its name spaces and view box; its size is the page's.
    EXPECT_EQ(between(text, "<svg", ">"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
              "viewBox=\"0 0 576 720\" version=\"1.1\" preserveAspectRatio=\"xMidYMid meet\" aria-hidden=\"true\">");
    EXPECT_EQ(qpltest::count(text, "<path style=\"stroke:none;\" d=\"M 72 72 L 144 144 Z\"/>"), 1);
    // The drawing comes before the layer of dives, which lies over it.
    EXPECT_LT(text.find("id=\"surface1\""), text.find("<g id=\"dives\">"));

    // A drawing without a view box gets the page's, here landscape.
    HtmlPage p = f.page();
    p.svg = qpl::svg_drawing_of("<svg xmlns=\"http://www.w3.org/2000/svg\" width='720pt' height='576pt'><g/></svg>");
    p.geometry = track::html_geometry(qpltest::kLandscape);
    EXPECT_EQ(between(track::html_page_text(p), "<svg", ">"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 720 576\" "
              "preserveAspectRatio=\"xMidYMid meet\" aria-hidden=\"true\">");
}

TEST(HtmlPage, EachDrawnDiveCarriesItsValuesAndItsLines) {
    const Fixture f;
    const std::string text = track::html_page_text(f.page());
    // Times in UTC to the second the table shows, and no day where the
    // time is known; the numbers as the table holds them: the file's
    // values whole, computed ones to their column's decimals (km to the
    // metre, speeds to 0.01 cm/s, direction to 0.1 degree); segment and
    // arrow in points from the top left.
    EXPECT_EQ(between(text, "<g data-dive=\"7\"", "</g>"),
              "<g data-dive=\"7\" data-t0=\"1752991200\" data-t1=\"1752996816\" data-lat0=\"43.123456\" "
              "data-lon0=\"-10.5\" data-lat1=\"43.1\" data-lon1=\"-10.49\" data-km=\"1.267\" data-sog=\"22.56\" "
              "data-east=\"1.24\" data-north=\"-10.26\" data-speed=\"10.33\" data-towards=\"173.2\" "
              "data-current=\"measured\"><path stroke=\"#00ff00\" d=\"M72 576L108 558\"/><path class=\"a\" "
              "d=\"M90 567L90 612\"/></g>");
    // Days where no time is known; what is not known is left out; what
    // its flag says (no current: the flag of none, not used), worded. The
    // segment in the colour of its day, as drawn (3, green, for dive 7; 1,
    // blue, for dive 9).
    EXPECT_EQ(between(text, "<g data-dive=\"9\"", "</g>"),
              "<g data-dive=\"9\" data-day0=\"201.5\" data-day1=\"201.56789\" data-flags=\"bad (flag 9), not "
              "used\"><path stroke=\"#0000ff\" d=\"M144 504L180 468\"/></g>");
    // A dive with nothing drawn has no place on the map, but has its
    // words for the table, as every row that says anything.
    EXPECT_EQ(between(text, "<svg", "</svg>").find("data-dive=\"8\""), std::string::npos);
    EXPECT_EQ(between(text, "<ul id=\"flags\" hidden>", "</ul>"),
              "<ul id=\"flags\" hidden><li data-dive=\"9\">bad (flag 9), not used</li><li data-dive=\"8\">bad (flag 9), "
              "not used</li></ul>");
}

// A time the table cannot write (outside the years 1 to 9999) is none in
// the page either: no data-t0, and the day where the table has one. The
// script would throw on a date it cannot hold.
TEST(HtmlPage, ATimeOutsideTheCalendarIsNoTime) {
    DiveRow r = bare_row();
    r.start_time = 1e30 * 86400.0;  // day 1E30
    r.start_day = 1e30;
    r.end_time = 253402300800.0;  // 10000-01-01
    const std::vector<DiveRow> rows{r};
    Fixture f;
    HtmlPage p = f.page();
    p.rows = rows;
    EXPECT_EQ(between(track::html_page_text(p), "<g data-dive=\"9\"", ">"),
              "<g data-dive=\"9\" data-day0=\"1e+30\" data-day1=\"201.56789\" data-flags=\"times impossible: ends "
              "before it starts; bad (flag 9), not used\">");
}

// The same through the program, from a science file whose dive 2 starts
// on day 1E30 of 2025: the page has no start time for it, as the table
// has none, and still the end time both have.
TEST(HtmlPage, TheProgramsPageShowsTheTimesItsTableShows) {
    qpltest::ScratchDir dir;
    const std::string src = TRACK_SOURCE_DIR;
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY "' --year 2025 -o far.html -o far.csv '" +
                            src + "/tests/fixtures/sci/far_day_v4.SCI' '" + src + "/data/sample.bathy' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::vector<std::string> table = qpltest::lines(qpltest::read_file("far.csv"));
    ASSERT_GE(table.size(), 3u);
    EXPECT_EQ(table[2].substr(0, 36), "2,,2025-07-20T09:18:43Z,1e+30,201.38");
    const std::string dive = between(qpltest::read_file("far.html"), "<g data-dive=\"2\"", ">");
    EXPECT_EQ(dive.find("data-t0"), std::string::npos) << dive;
    EXPECT_NE(dive.find(" data-t1=\"1753003123\" data-day0=\"1e+30\" "), std::string::npos) << dive;
    // The page holds the table byte for byte, for its Save button.
    EXPECT_EQ(between(qpltest::read_file("far.html"), "<pre id=\"csv\" hidden data-file=\"far_day_v4.csv\">", "</pre>"),
              "<pre id=\"csv\" hidden data-file=\"far_day_v4.csv\">" + qpltest::read_file("far.csv") + "</pre>");
}

// Text of a page's element as a browser reads it: the references the page
// writes, back to their characters.
std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> references[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    std::string out;
    for (std::size_t k = 0; k < text.size();) {
        bool replaced = false;
        for (const auto& [ref, c] : references)
            if (text.compare(k, std::strlen(ref), ref) == 0) {
                out += c;
                k += std::strlen(ref);
                replaced = true;
                break;
            }
        if (!replaced) out += text[k++];
    }
    return out;
}

std::size_t count_lower(const std::string& text, const std::string& what) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return qpltest::count(lower, what);
}

// A target's name is the pilot's text, and the page's CSV block holds it:
// whatever the name, it stays text of that block (no element, comment or
// script begins or ends in it), and the block reads back as the table.
TEST(HtmlPage, HostileTargetNamesStayTextOfTheTable) {
    const std::string names[] = {
        "</script><script>alert(1)</script>",
        "</SCRIPT\t><script src=x>",
        "<!--<script>",
        "</pre><script>alert(2)</script>",
        "<img src=x onerror=alert(3)>",
        "]]><![CDATA[&amp;",
        "a&b 'c' \"d\"",
        "\xE2\x80\xA8 \xE2\x80\xA9 \xE2\x80\xAE \xC2\x85",  // U+2028, U+2029, U+202E, U+0085
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Fixture f;
        f.rows[1].progress = track::TargetProgress{};
        f.rows[1].target = name;
        const std::string text = track::html_page_text(f.page());
        EXPECT_EQ(count_lower(text, "<script"), 1u);
        EXPECT_EQ(count_lower(text, "</script"), 1u);
        EXPECT_EQ(count_lower(text, "<!--"), 0u);
        EXPECT_EQ(count_lower(text, "</pre"), 1u);
        const std::string block = between(text, "<pre id=\"csv\" hidden data-file=\"sg104.csv\">", "</pre>");
        const std::size_t open = block.find('>') + 1;
        EXPECT_EQ(unescaped(block.substr(open, block.size() - open - 6)), track::dive_csv_text(f.rows));
    }
}

// The page opens on the map's frame with room for its labels, unless it
// is asked for the whole page or knows no frame.
TEST(HtmlPage, OpensOnTheFrameOrTheWholePage) {
    const qpl::MapFrame frame{1.0f, 4.0f, 2.0f, 9.0f};
    const track::SvgBox b = track::framed_box(track::html_geometry(qpltest::kPortrait), frame);
    EXPECT_NEAR(b.x, (1.0 - 0.6) * 72, 1e-3);
    EXPECT_NEAR(b.y, (10.0 - 9.1) * 72, 1e-3);
    EXPECT_NEAR(b.w, (3.0 + 0.95) * 72, 1e-3);
    EXPECT_NEAR(b.h, (7.0 + 0.5) * 72, 1e-3);
    const struct {
        std::optional<qpl::MapFrame> frame;
        bool whole_page;
        const char* attributes;
    } cases[] = {
        {frame, false, " data-frame=\"28.8 64.8 284.4 540\">"},
        {frame, true, " data-frame=\"28.8 64.8 284.4 540\" data-start=\"page\">"},
        {std::nullopt, false, " data-start=\"page\">"},
    };
    for (const auto& c : cases) {
        const Fixture f;
        HtmlPage p = f.page();
        p.frame = c.frame;
        p.whole_page = c.whole_page;
        const std::string map = between(track::html_page_text(p), "<main id=\"map\"", ">\n");
        EXPECT_EQ(map.substr(map.find(" data-")), std::string(c.attributes) + "\n") << map;
    }
}

// A text of the drawing is scaled about a point that keeps it beside what
// it labels: from outside the frame, the point of its box nearest the
// frame; from inside, the base of the arrow whose tip is nearest, about
// which the page scales that arrow, when that tip is close to it.
TEST(HtmlPage, TextsKeepTheirPlaceBesideWhatTheyLabel) {
    const track::SvgBox frame{100, 100, 300, 200};  // x 100..400, y 100..300
    const std::vector<track::SvgArrow> arrows{{{210, 120}, {200, 150}}, {{300, 240}, {330, 260}}};
    const struct {
        const char* what;
        track::SvgBox text;
        std::vector<track::SvgArrow> arrows;
        track::SvgPoint anchor;
    } cases[] = {
        {"a latitude, left of the frame: its right end", {60, 140, 30, 8}, arrows, {90, 144}},
        {"a longitude, below: its top middle", {180, 310, 40, 8}, arrows, {200, 310}},
        {"the caption, above: its bottom middle", {120, 80, 60, 8}, arrows, {150, 88}},
        {"off a corner: its corner nearest the frame", {410, 305, 20, 8}, arrows, {410, 305}},
        {"a dive number up and left of a tip: that arrow's base", {310, 250, 20, 8}, arrows, {300, 240}},
        {"a dive number over the other tip", {190, 146, 20, 8}, arrows, {210, 120}},
        {"inside with no arrow: the middle of its left edge", {190, 146, 20, 8}, {}, {190, 150}},
        {"a target's name, no tip within a letter's height: the middle of its left edge", {250, 180, 40, 8}, arrows,
         {250, 184}},
        {"a tip a letter's height below the box", {320, 244, 10, 8}, arrows, {300, 240}},
    };
    for (const auto& c : cases) {
        const track::SvgPoint a = track::text_anchor(c.text, frame, c.arrows);
        EXPECT_DOUBLE_EQ(a.x, c.anchor.x) << c.what;
        EXPECT_DOUBLE_EQ(a.y, c.anchor.y) << c.what;
    }
}

// The drawing's lettering is stroked by the page, a path per text in its
// colour and width, anchored where it labels; a text with no stroke is
// left out.
TEST(HtmlPage, TheLetteringIsThePagesOwn) {
    Fixture f;
    HtmlPage p = f.page();
    p.frame = qpl::MapFrame{1.0f, 4.0f, 1.0f, 9.0f};  // SVG x 72..288, y 72..648
    p.texts = {
        {{2, 0.0f, 1.0f, 0.0f}, 15, {{0.5f, 5.0f, false}, {0.8f, 5.1f, true}, {0.6f, 5.0f, false}, {0.6f, 5.1f, true}}},
        {{0, 0.0f, 0.0f, 0.0f}, 0, {}},
        {{0, 0.0f, 0.0f, 0.0f}, 10, {{1.2f, 1.6f, false}, {1.24f, 1.5f, true}}},  // by dive 7's tip (1.25, 1.5)
    };
    const std::string text = track::html_page_text(p);
    const std::string labels = between(text, "<g id=\"labels\"", "</g>\n");
    EXPECT_EQ(labels,
              "<g id=\"labels\" fill=\"none\" stroke-linecap=\"butt\" stroke-linejoin=\"bevel\">"
              "<path data-ax=\"57.6\" data-ay=\"356.4\" stroke=\"#00ff00\" stroke-width=\"1.08\" "
              "d=\"M36 360L57.6 352.8M43.2 360L43.2 352.8\"/>"
              "<path class=\"in\" data-ax=\"90\" data-ay=\"567\" stroke=\"#000000\" stroke-width=\"0.72\" "
              "d=\"M86.4 604.8L89.28 612\"/></g>\n");
    // Over the drawing, under the layer of dives that takes the pointer.
    EXPECT_LT(text.find("<g id=\"surface1\""), text.find("<g id=\"labels\""));
    EXPECT_LT(text.find("<g id=\"labels\""), text.find("<g id=\"dives\">"));
}

// The key names the targets and the route only when the page has a route;
// the target steered for in the colour the map draws it in.
TEST(HtmlPage, TheKeyShowsTheRouteWhereThereIsOne) {
    for (const bool route : {false, true}) {
        Fixture f;
        if (route) f.rows[1].progress = track::TargetProgress{};
        const std::string key = between(track::html_page_text(f.page()), "<aside id=\"key\">", "</aside>");
        EXPECT_EQ(key.find("class=\"tgt\" style=\"border-color:#ff00ff\"") != std::string::npos, route) << key;
        EXPECT_EQ(key.find("route, from target to target") != std::string::npos, route) << key;
        EXPECT_NE(key.find("where the newest dive ended"), std::string::npos);
    }
}

// The header's line on the next target words the newest dive's progress
// (escaped for the page), and the line below says how the arrival is
// computed; a dive's layer carries the word and its pace.
TEST(HtmlPage, TheHeaderSaysHowTheGliderIsGettingOn) {
    using track::Headway;
    const struct {
        Headway headway;
        std::optional<track::Pace> pace;
        track::Arrival arrival;
        const char* next;
    } cases[] = {
        {Headway::losing_ground, track::Pace{-6.58, 3}, {},
         "next: A&amp;B, 6.0 km, losing ground (\xE2\x88\x92" "6.6 cm/s over the last 3 dives)"},
        {Headway::closing, track::Pace{22.1, 5}, {track::Arrival::Kind::at_time, 1753101720.0},
         "next: A&amp;B, 6.0 km, closing (22.1 cm/s over the last 5 dives), arriving 2025-07-21 12:42 UTC"},
        {Headway::not_closing, track::Pace{0.04, 1}, {track::Arrival::Kind::in_days, 70.26},
         "next: A&amp;B, 6.0 km, not closing (0.0 cm/s over the last dive), arriving in 70.3 days"},
        {Headway::unknown, std::nullopt, {}, "next: A&amp;B, 6.0 km"},
    };
    for (const auto& c : cases) {
        Fixture f;
        DiveRow& newest = f.rows[0];
        newest.progress = track::TargetProgress{};
        newest.progress->distance_km = 6.04;
        newest.progress->headway = c.headway;
        newest.progress->pace = c.pace;
        newest.progress->arrival = c.arrival;
        newest.target = "A&B";
        const std::string text = track::html_page_text(f.page());
        EXPECT_EQ(between(text, "<p id=\"next\">", "</p>"), std::string("<p id=\"next\">") + c.next + "</p>");
        EXPECT_NE(between(text, "<p id=\"arrival-rule\">Arrival: at the edge of the target&#39;s radius", "</p>")
                      .find("24 hours; none while losing ground."),
                  std::string::npos);
        const std::string word(track::headway_word(c.headway));
        EXPECT_EQ(text.find("data-progress=\"" + word + "\"") != std::string::npos, !word.empty()) << word;
    }
}

TEST(HtmlPage, TheNewestDiveIsLastAndMarked) {
    Fixture f;
    const std::string text = track::html_page_text(f.page());
    const std::string layer = between(text, "<g id=\"dives\">", "</g>\n");
    // Dive 9, the highest drawn, lies last, over dive 7.
    EXPECT_LT(layer.find("data-dive=\"7\""), layer.find("data-dive=\"9\""));
    // Then its mark: a casing, the segment again in the track's colour
    // as drawn (1, blue, for a row that says nothing else), and a ring at
    // its end.
    EXPECT_EQ(between(text, "<g id=\"newest\"", "</g>"),
              "<g id=\"newest\" data-dive=\"9\"><path class=\"case\" d=\"M144 504L180 468\"/><path "
              "stroke=\"#0000ff\" d=\"M144 504L180 468\"/><circle cx=\"180\" cy=\"468\" r=\"3.5\"/></g>");
    EXPECT_LT(text.find("<g id=\"dives\">"), text.find("<g id=\"newest\""));
    // The header says when it ended: its time in UTC to the minute, else
    // its day of the year; the script adds how long ago, and shows the
    // word "late" when that is long.
    const std::string age = "<span id=\"age\"></span> <strong id=\"late\" hidden>late</strong></p>";
    const struct {
        std::optional<double> end_time, end_day;
        std::string latest;
    } ended[] = {
        {std::nullopt, 201.56789, "<p id=\"latest\">Newest: dive 9, ended day 201.568" + age},
        {1753711344.6, 209.5, "<p id=\"latest\">Newest: dive 9, ended 2025-07-28 14:02 UTC" + age},
        {std::nullopt, std::nullopt, "<p id=\"latest\">Newest: dive 9" + age},
    };
    for (const auto& c : ended) {
        Fixture g;
        g.rows[0].end_time = c.end_time;
        g.rows[0].end_day = c.end_day;
        EXPECT_EQ(between(track::html_page_text(g.page()), "<p id=\"latest\">", "</p>"), c.latest);
    }

    // The newest dive's own colour: 3, green, on a day of its own.
    f.rows[0].segment_colour = 3;
    EXPECT_NE(track::html_page_text(f.page()).find("<path stroke=\"#00ff00\" d=\"M144 504L180 468\"/>"),
              std::string::npos);

    // Without a drawn dive there is no newest.
    HtmlPage p = f.page();
    const std::vector<DiveRow> none{undrawn_row()};
    p.rows = none;
    const std::string empty = track::html_page_text(p);
    EXPECT_EQ(empty.find("id=\"newest\""), std::string::npos);
    EXPECT_EQ(empty.find("Newest"), std::string::npos);
    EXPECT_NE(empty.find("<g id=\"dives\"></g>"), std::string::npos);
}

// The header: the title and the "More" button that unfolds the rest on a
// phone, the newest dive, then the fold: the figures, the buttons and the
// control of the recent dives. A page made to reload itself says every
// how many minutes on its body.
TEST(HtmlPage, TheHeaderFoldsWhatAPhoneHidesAndTheBodySaysTheReloads) {
    Fixture f;
    const std::string text = track::html_page_text(f.page());
    const std::string header = between(text, "<header>", "</header>");
    std::size_t at = 0;
    for (const char* part : {"<h1>", "<button id=\"more\" type=\"button\" aria-expanded=\"false\" aria-controls=\"panel\">More</button>",
                             "<p id=\"latest\">", "<div id=\"panel\">", "<p id=\"figures\">", "<button id=\"reset\"",
                             "<button id=\"show-table\"", "<button id=\"save-csv\"", "<select id=\"recent\">",
                             "<option value=\"day\">the last day</option>", "<p id=\"help\">", "</div>"}) {
        const std::size_t next = header.find(part, at);
        EXPECT_NE(next, std::string::npos) << part << " after " << header.substr(0, at);
        if (next != std::string::npos) at = next;
    }
    const struct {
        int minutes;
        const char* body;
    } cases[] = {{0, "</head>\n<body>\n<header>"}, {30, "</head>\n<body data-refresh=\"30\">\n<header>"}};
    for (const auto& c : cases) {
        HtmlPage p = f.page();
        p.refresh_minutes = c.minutes;
        EXPECT_EQ(qpltest::count(track::html_page_text(p), c.body), 1) << c.minutes;
    }
}

TEST(HtmlPage, TheTitleNamesTheMissionAndTheDives) {
    const struct {
        const char* mission;
        int first, last;
        const char* title;
    } cases[] = {
        {"sg104 mission 7", 1, 150, "sg104 mission 7: dives 1\u2013150"},
        {"p5400001.SCI   ", 42, 42, "p5400001.SCI: dive 42"},  // the dialogue's blank padding goes
        {"", 3, 17, "dives 3\u201317"},
    };
    for (const auto& c : cases) EXPECT_EQ(track::html_title(c.mission, c.first, c.last), c.title);

    // In the page, escaped, valid UTF-8 (a name may hold any byte: stray
    // continuation bytes, an overlong '<'), and what XML refuses (control
    // characters) as U+FFFD, as the KML has it; a line end as a blank.
    const Fixture f;
    HtmlPage p = f.page();
    p.mission = "A&B <\"glider\">\x01\x80\xBF\xC0\xBC\n";
    const std::string text = track::html_page_text(p);
    const std::string escaped = "A&amp;B &lt;&quot;glider&quot;&gt;\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD : dives 7\u20139";
    EXPECT_NE(text.find("<title>" + escaped + "</title>"), std::string::npos);
    EXPECT_NE(text.find("<h1>" + escaped + "</h1>"), std::string::npos);
    EXPECT_NE(text.find("aria-label=\"Map of " + escaped + "\""), std::string::npos);
}

TEST(HtmlPage, FetchesNothing) {
    const Fixture f;
    const std::string text = track::html_page_text(f.page());
    // The only addresses are the SVG's name spaces.
    const std::regex address("https?:");
    const std::regex name_space("xmlns(:[a-z]+)?=\"$");
    int addresses = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), address); it != std::sregex_iterator(); ++it) {
        const std::size_t at = static_cast<std::size_t>(it->position());
        const std::string before = text.substr(at - 13, 13);
        EXPECT_TRUE(std::regex_search(before, name_space)) << "an address after: " << before;
        ++addresses;
    }
    EXPECT_EQ(addresses, 2);
    // Script and style inline, each closed once; nothing loaded.
    for (const char* absent : {" src=", "<link", "@import", "url("}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_EQ(qpltest::count(text, "<script>"), 1);
    EXPECT_EQ(qpltest::count(text, "</script>"), 1);
    EXPECT_EQ(qpltest::count(text, "<pre id=\"csv\" hidden data-file=\"sg104.csv\">"), 1);
    EXPECT_EQ(qpltest::count(text, "<style>"), 1);
    EXPECT_EQ(qpltest::count(text, "</style>"), 1);
    EXPECT_LT(text.find("</svg>"), text.find("<script>"));  // the script finds the map drawn
}

TEST(HtmlPage, AFileIsWrittenWholeOrNotAtAll) {
    qpltest::ScratchDir dir;
    const Fixture f;
    track::write_html_page("map.html", f.page());
    const std::string written = qpltest::read_file("map.html");
    EXPECT_EQ(written, track::html_page_text(f.page()));

    // A drawing that holds no SVG page (the plot library finds none in its
    // text): the old file stays, nothing else.
    const struct {
        const char* svg;
    } bad[] = {{""}, {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>"}, {"<svg viewBox=\"0 0 1 1\"><g/>"}, {"</svg><svg>"},
               {"<?xml version=\"1.0\"?>\n<!-- no page -->\n"}};
    for (const auto& b : bad) {
        HtmlPage p = f.page();
        p.svg = qpl::svg_drawing_of(b.svg);
        EXPECT_EQ(qpltest::fatal_line([&] { track::write_html_page("map.html", p); }),
                  " Cannot write map.html: the map's drawing holds no SVG page")
            << b.svg;
        try {
            track::html_page_text(p);
            ADD_FAILURE() << "no error for " << b.svg;
        } catch (const miscli::Error& e) {
            EXPECT_EQ(e.failure(), miscli::Failure::system);
        }
    }
    EXPECT_EQ(qpltest::read_file("map.html"), written);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

    EXPECT_EQ(qpltest::fatal_line([&] { track::write_html_page("nowhere/map.html", f.page()); }),
              " Cannot create nowhere/map.html: No such file or directory");
}

}  // namespace
