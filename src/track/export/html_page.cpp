#include "track/export/html_page.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "miscli/atomic_file.h"
#include "miscli/error.h"
#include "miscli/number_text.h"
#include "miscli/strutil.h"
#include "miscli/utf8_text.h"
#include "qpl/colour.h"
#include "qpl/devices/page.h"
#include "track/export/cells.h"
#include "track/export/dive_export.h"
#include "track/map/overlay.h"
#include "track/map/shading.h"
#include "track/map/targets_layer.h"
#include "track/report/flag_wording.h"

// The page's script and style, made from html_page.js and html_page.css
// at build time (cmake/embed_text.cmake).
namespace track::html_assets {
extern const std::string_view script;
extern const std::string_view style;
}  // namespace track::html_assets

namespace track {

namespace {

constexpr double kPointsPerInch = 72.0;

// The ring that marks where the newest dive ended, SVG units at rest.
constexpr double kNewestRing = 3.5;

// Text for an HTML attribute or element: valid UTF-8 without the
// characters XML refuses (miscli::xml_text: a name may hold any byte),
// markup characters as references, and line ends as blanks (kept as
// line feeds in lines, for a block of text).
void put_escaped(std::string& out, std::string_view text, bool lines = false) {
    for (const char c : miscli::xml_text(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\n': out += lines ? '\n' : ' '; break;
        case '\r': out += ' '; break;
        default: out += c;
        }
    }
}

// A coordinate of the drawing (SVG units) with at most `decimals`
// decimals, trailing zeros dropped ("12.3", "-4", "0"): the drawing's
// numbers are many, and short ones keep it small.
std::string num(double v, int decimals) { return miscli::trimmed_text(v, decimals); }

void put_attr(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    put_escaped(out, value);
    out += '"';
}

// A real cell as a data- attribute: the number the table holds, in its
// shortest text (track::number_text); nothing when missing.
void put_cell(std::string& out, std::string_view name, const CellValue& v) {
    if (const Real* x = std::get_if<Real>(&v)) put_attr(out, name, number_text(*x));
}

// A time as a data- attribute: the second the table shows it at, since
// 1970 UTC; nothing where the table has no time.
void put_time(std::string& out, std::string_view name, const std::optional<double>& seconds) {
    if (const std::optional<long long> s = seconds ? utc_second(*seconds) : std::nullopt)
        put_attr(out, name, std::to_string(*s));
}

// A line from a to b as a path ("M x y L x y"), the shortest way to write
// it; with a class and a stroke colour where given.
void put_line(std::string& out, std::string_view cls, SvgPoint a, SvgPoint b, std::string_view stroke = {}) {
    out += "<path";
    if (!cls.empty()) put_attr(out, "class", cls);
    if (!stroke.empty()) put_attr(out, "stroke", stroke);
    out += " d=\"M";
    out += num(a.x, 2);
    out += ' ';
    out += num(a.y, 2);
    out += 'L';
    out += num(b.x, 2);
    out += ' ';
    out += num(b.y, 2);
    out += "\"/>";
}

// A colour as #rrggbb.
std::string hex_rgb(const qpl::PaperColour& c) {
    std::string hex = "#";
    for (const float v : {c.r, c.g, c.b}) miscli::append_hex_byte(hex, miscli::unit_byte(v));
    return hex;
}

// The colour of the map's colour table at index, as #rrggbb.
std::string hex_colour(int index) { return hex_rgb(qpl::table_colour(kMapColours, index)); }

// A dive's progress along the route, where the run has one: the target,
// its distance and bearing, the speed made good, the route left and the
// arrival as the header words it.
void put_progress(std::string& out, const DiveRow& r) {
    if (!r.progress) return;
    const TargetCells cells = target_cells(r);
    const auto cell = [&](std::string_view name, std::string_view column) {
        for (std::size_t c = 0; c < kTargetColumns.size(); ++c)
            if (kTargetColumns[c] == column) put_cell(out, name, cells[c]);
    };
    if (!r.target.empty()) put_attr(out, "data-target", r.target);
    cell("data-target-km", "target_distance_km");
    cell("data-target-bearing", "target_bearing_deg");
    cell("data-made-good", "made_good_cm_s");
    cell("data-route-left", "route_left_km");
    if (const std::string eta = arrival_short(r.progress->arrival); !eta.empty()) put_attr(out, "data-eta", eta);
    if (const std::string_view word = headway_word(r.progress->headway); !word.empty())
        put_attr(out, "data-progress", word);
    if (r.progress->pace) put_attr(out, "data-pace", pace_text(*r.progress->pace));
}

// One dive of the layer over the map: its values as data- attributes (the
// script words them; html_page.h names them), the table's numbers as the
// table holds them, and its segment and arrow as paths in SVG units,
// which take the pointer. A day of the year goes only where the time in
// UTC is not known.
void put_dive(std::string& out, const DiveRow& r, const HtmlGeometry& g) {
    const RowCells cells = row_cells(r);
    const auto cell = [&](std::string_view name, std::size_t c) { put_cell(out, name, cells[c]); };
    out += "<g";
    put_attr(out, "data-dive", std::to_string(r.dive));
    put_time(out, "data-t0", r.start_time);
    put_time(out, "data-t1", r.end_time);
    if (!r.start_time || !utc_second(*r.start_time)) cell("data-day0", column("start_day"));
    if (!r.end_time || !utc_second(*r.end_time)) cell("data-day1", column("end_day"));
    cell("data-lat0", column("start_lat"));
    cell("data-lon0", column("start_lon"));
    cell("data-lat1", column("end_lat"));
    cell("data-lon1", column("end_lon"));
    cell("data-km", column("distance_km"));
    cell("data-sog", column("speed_over_ground_cm_s"));
    cell("data-east", column("current_east_cm_s"));
    cell("data-north", column("current_north_cm_s"));
    cell("data-speed", column("current_speed_cm_s"));
    cell("data-towards", column("current_towards_deg"));
    if (const std::string_view k = current_kind_name(r.current); !k.empty()) put_attr(out, "data-current", k);
    if (const std::string flags = flag_wording(r); !flags.empty()) put_attr(out, "data-flags", flags);
    put_progress(out, r);
    out += '>';
    if (r.segment_drawn)
        put_line(out, "", to_svg(g, r.segment_start), to_svg(g, r.segment_end), hex_colour(r.segment_colour));
    if (r.arrow_drawn) put_line(out, "a", to_svg(g, r.arrow_base), to_svg(g, r.arrow_tip));
    out += "</g>";
}

// The newest dive's segment again, on top of everything, in the track's
// colour over a white casing, and a ring where it ended: where the glider
// is now.
void put_newest(std::string& out, const DiveRow& r, const HtmlGeometry& g) {
    const SvgPoint a = to_svg(g, r.segment_start), b = to_svg(g, r.segment_end);
    out += "<g id=\"newest\"";
    put_attr(out, "data-dive", std::to_string(r.dive));
    out += '>';
    put_line(out, "case", a, b);
    put_line(out, "", a, b, hex_colour(r.segment_colour));
    out += "<circle";
    put_attr(out, "cx", num(b.x, 2));
    put_attr(out, "cy", num(b.y, 2));
    put_attr(out, "r", num(kNewestRing, 2));
    out += "/></g>";
}

[[noreturn]] void no_svg(const std::string& name) {
    throw miscli::Error(miscli::Failure::system, name, "the map's drawing holds no SVG page", "write");
}

// The header's line about the newest dive: its number and when it ended;
// the script adds how long ago (#age) when the page is viewed, and shows
// "late" (#late) when that is long.
void put_latest(std::string& out, const DiveRow& newest) {
    out += "<p id=\"latest\">Newest: dive " + std::to_string(newest.dive);
    if (const std::string ended = ended_text(newest); !ended.empty()) out += ", ended " + ended;
    out += "<span id=\"age\"></span> <strong id=\"late\" hidden>late</strong></p>\n";
}

// The header's line about the target the glider steers for after the
// newest dive (next_target_text: "next: SEAMOUNT, 6.0 km, losing ground
// (...)"), and the line on how its arrival is computed.
void put_next(std::string& out, const DiveRow& newest) {
    const std::string next = next_target_text(newest);
    if (next.empty()) return;
    out += "<p id=\"next\">next: ";
    put_escaped(out, next);
    out += "</p>\n<p id=\"arrival-rule\">";
    put_escaped(out, arrival_rule());
    out += "</p>\n";
}

// From the document's start to the opening of the map's area: the head
// with the style, the title, the newest dive, and the page's own
// controls with the mission's figures in the part a phone folds.
void put_head(std::string& out, const std::string& title, const DiveRow* newest, const HtmlPage& page) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    put_escaped(out, title);
    out += "</title>\n<style>\n";
    out += html_assets::style;
    out += "</style>\n</head>\n<body";
    if (page.refresh_minutes > 0) put_attr(out, "data-refresh", std::to_string(page.refresh_minutes));
    out += ">\n<header>\n<h1>";
    put_escaped(out, title);
    out += "</h1>\n<button id=\"more\" type=\"button\" aria-expanded=\"false\" aria-controls=\"panel\">More</button>\n";
    if (newest) put_latest(out, *newest);
    if (newest) put_next(out, *newest);
    out += "<div id=\"panel\">\n<p id=\"figures\"></p>\n"
           "<span id=\"tools\"><button id=\"reset\" type=\"button\">Whole map</button> "
           "<button id=\"show-table\" type=\"button\" aria-expanded=\"false\" aria-controls=\"table\">Dives</button> "
           "<button id=\"save-csv\" type=\"button\">Save CSV</button> "
           "<label>Stronger: <select id=\"recent\"><option value=\"\">none</option>"
           "<option value=\"day\">the last day</option><option value=\"5\">the last 5 dives</option>"
           "<option value=\"10\">the last 10 dives</option><option value=\"20\">the last 20 dives</option>"
           "</select></label></span>\n"
           "<p id=\"help\">Point at a dive for its numbers. Wheel or pinch to zoom, drag to pan, "
           "double-click for the whole map. Arrow keys step from dive to dive.</p>\n</div>\n</header>\n"
           "<main id=\"map\" tabindex=\"0\" aria-describedby=\"help\"";
    put_attr(out, "aria-label", "Map of " + title);
    if (page.frame) {
        const SvgBox b = framed_box(page.geometry, *page.frame);
        put_attr(out, "data-frame", num(b.x, 2) + ' ' + num(b.y, 2) + ' ' + num(b.w, 2) + ' ' + num(b.h, 2));
    }
    if (page.whole_page || !page.frame) put_attr(out, "data-start", "page");
    out += ">\n";
}

// The drawing's root element, sized by the page instead of its own width
// and height (its view box is the whole page in points), and the drawing;
// the root is left open for the layer of dives.
void put_drawing(std::string& out, const qpl::SvgDrawing& svg, const HtmlGeometry& g) {
    out += "<svg";
    for (const qpl::SvgDrawing::Attribute& a : svg.root) {
        if (a.name == "width" || a.name == "height") continue;
        out += ' ';
        out += a.name;
        out += "=\"";
        out += a.value;
        out += '"';
    }
    if (!svg.attribute("viewBox"))
        put_attr(out, "viewBox", "0 0 " + num(g.width_in * kPointsPerInch, 3) + " " + num(g.height_in * kPointsPerInch, 3));
    out += " preserveAspectRatio=\"xMidYMid meet\" aria-hidden=\"true\">";
    out += svg.content;
}

// The box of a text's strokes, SVG units; none when it has no step.
std::optional<SvgBox> text_box(const HtmlGeometry& g, const qpl::KeptText& t) {
    if (t.steps.empty()) return std::nullopt;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const qpl::TextStep& s : t.steps) {
        const SvgPoint p = to_svg(g, {s.x, s.y});
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return SvgBox{x0, y0, x1 - x0, y1 - y0};
}

// The drawing's lettering, each text a path the script scales about its
// anchor (text_anchor): stroked as the drawing would have (its colour and
// width, square ends and bevelled corners as the picture files draw).
void put_labels(std::string& out, const HtmlPage& page) {
    const HtmlGeometry& g = page.geometry;
    std::vector<SvgArrow> arrows;
    for (const DiveRow& r : page.rows)
        if (r.arrow_drawn) arrows.push_back({to_svg(g, r.arrow_base), to_svg(g, r.arrow_tip)});
    SvgBox frame{0.0, 0.0, g.width_in * kPointsPerInch, g.height_in * kPointsPerInch};
    if (page.frame) {
        const SvgPoint tl = to_svg(g, {page.frame->x1in, page.frame->y2in});
        const SvgPoint br = to_svg(g, {page.frame->x2in, page.frame->y1in});
        frame = {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
    }
    out += "<g id=\"labels\" fill=\"none\" stroke-linecap=\"butt\" stroke-linejoin=\"bevel\">";
    for (const qpl::KeptText& t : page.texts) {
        const std::optional<SvgBox> box = text_box(g, t);
        if (!box) continue;
        const SvgPoint a = text_anchor(*box, frame, arrows);
        out += "<path";
        if (inside_frame(*box, frame)) put_attr(out, "class", "in");
        put_attr(out, "data-ax", num(a.x, 2));
        put_attr(out, "data-ay", num(a.y, 2));
        put_attr(out, "stroke", hex_rgb(t.colour));
        const double w = std::abs(static_cast<double>(t.width)) / 1000.0 * kPointsPerInch;
        put_attr(out, "stroke-width", num(w > 0.0 ? w : 1.0, 3));
        out += " d=\"";
        for (const qpl::TextStep& s : t.steps) {
            const SvgPoint p = to_svg(g, {s.x, s.y});
            out += s.draw ? 'L' : 'M';
            out += num(p.x, 2);
            out += ' ';
            out += num(p.y, 2);
        }
        out += "\"/>";
    }
    out += "</g>\n";
}

// The layer of dives over the drawing, the newest's mark and the
// highlight, closing the root.
void put_layer(std::string& out, std::span<const DiveRow> rows, const DiveRow* newest, const HtmlGeometry& g) {
    out += "<g id=\"dives\">";
    for (const DiveRow& r : rows)
        if ((r.segment_drawn || r.arrow_drawn) && &r != newest) put_dive(out, r, g);
    if (newest) put_dive(out, *newest, g);
    out += "</g>\n";
    if (newest) put_newest(out, *newest, g);
    out += "<g id=\"halo\" visibility=\"hidden\"><path/><path class=\"a\"/></g>\n</svg>\n";
}

// What each row says of itself beyond its numbers (flag_wording), for
// the table's last column: one item per dive that says anything.
void put_flag_list(std::string& out, std::span<const DiveRow> rows) {
    out += "<ul id=\"flags\" hidden>";
    for (const DiveRow& r : rows) {
        const std::string flags = flag_wording(r);
        if (flags.empty()) continue;
        out += "<li";
        put_attr(out, "data-dive", std::to_string(r.dive));
        out += '>';
        put_escaped(out, flags);
        out += "</li>";
    }
    out += "</ul>\n";
}

// The name the page saves its table under: the mission's file name with
// .csv for its extension ("sample.SCI" saves "sample.csv").
std::string csv_name(std::string_view mission) {
    std::string name = miscli::last_name(mission);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return (name.empty() ? std::string("dives") : name) + ".csv";
}

// A grey as #rrggbb, v its brightness from 0 (black) to 1.
std::string hex_grey(float v) {
    std::string hex = "#";
    for (int i = 0; i < 3; ++i) miscli::append_hex_byte(hex, miscli::unit_byte(v));
    return hex;
}

void put_key_row(std::string& out, std::string_view swatches, std::string_view words) {
    out += "<li>";
    out += swatches;
    out += "<span>";
    put_escaped(out, words);
    out += "</span></li>";
}

// The page's key, over the map's corner and apart from the drawing: the
// depth classes in their greys (as the shading paints them,
// depth_class_grey; black where there is no water or no data), the
// track's two colours of the days, the newest dive's mark, and the
// current arrow and the scale bar, which the script draws at the
// screen's scale; with a route, the targets' circles (the next one's
// colour) and the dashed route.
void put_key(std::string& out, std::span<const float> levels, bool route) {
    out += "<aside id=\"key\"><details open><summary>Key</summary><ul>";
    const auto swatch = [](const std::string& colour) { return "<i class=\"sw\" style=\"background:" + colour + "\"></i>"; };
    put_key_row(out, swatch("#000000"), "land, no data");
    const std::size_t n = levels.size();
    for (std::size_t k = 0; k < n; ++k) {
        const float v = depth_class_grey(static_cast<int>(n), static_cast<int>(k) + 1);
        const std::string from = std::to_string(std::lround(levels[k]));
        const std::string words = k + 1 < n ? from + "\xE2\x80\x93" + std::to_string(std::lround(levels[k + 1])) + " m"
                                            : "deeper than " + from + " m";
        put_key_row(out, swatch(hex_grey(v)), words);
    }
    put_key_row(out, "<i class=\"ln\" style=\"background:" + hex_colour(1) + "\"></i><i class=\"ln\" style=\"background:" +
                         hex_colour(3) + "\"></i>",
                "track, the colour changing with the day");
    put_key_row(out, "<i class=\"ring\"></i>", "where the newest dive ended");
    if (route) {
        put_key_row(out, "<i class=\"tgt\"></i><i class=\"tgt\" style=\"border-color:" + hex_colour(kActiveTargetColour) + "\"></i>",
                    "target, its arrival radius; the one steered for");
        put_key_row(out, "<i class=\"route\"></i>", "route, from target to target");
    }
    out += "<li id=\"key-arrow\"></li><li id=\"key-hollow\"></li><li id=\"key-scale\"></li></ul></details></aside>\n";
}

// From the end of the map's area to the document's end: the box of a
// dive's numbers, the table of dives (filled by the script from the CSV
// text, its textContent) and the script. The CSV holds the targets' names
// as the pilot wrote them, so it sits in a hidden element, escaped as any
// text of the page: no name can end the block, open a comment or start a
// script, and the script reads the CSV's very bytes back.
void put_tail(std::string& out, const HtmlPage& page) {
    const std::span<const DiveRow> rows = page.rows;
    put_key(out, page.depth_levels, has_targets(rows));
    out += "<div id=\"box\" role=\"status\" aria-live=\"polite\" hidden></div>\n</main>\n"
           "<section id=\"table\" hidden></section>\n";
    put_flag_list(out, rows);
    out += "<pre id=\"csv\" hidden";
    put_attr(out, "data-file", csv_name(page.mission));
    out += '>';
    put_escaped(out, dive_csv_text(rows), true);
    out += "</pre>\n<script>\n";
    out += html_assets::script;
    out += "</script>\n</body>\n</html>\n";
}

std::string page_text(const HtmlPage& page, const std::string& name) {
    if (!page.svg) no_svg(name);
    const std::string title = html_title(page.mission, page.first_dive, page.last_dive);
    // The newest dive goes last, so that it lies on top of the others.
    const DiveRow* newest = newest_drawn(page.rows);
    std::string out;
    out.reserve(page.svg->content.size() + page.rows.size() * 560 + html_assets::script.size() +
                html_assets::style.size() + 2048);
    put_head(out, title, newest, page);
    put_drawing(out, *page.svg, page.geometry);
    put_labels(out, page);
    put_layer(out, page.rows, newest, page.geometry);
    put_tail(out, page);
    return out;
}

}  // namespace

HtmlGeometry html_geometry(qpl::Orientation orient) {
    const bool landscape = qpl::is_landscape(orient);
    const double across = landscape ? qpl::kFrameWidth : qpl::kFrameHeight;
    const double up = landscape ? qpl::kFrameHeight : qpl::kFrameWidth;
    return {across, up};
}

SvgBox framed_box(const HtmlGeometry& g, const qpl::MapFrame& f) {
    // Room for the frame's edge labels: latitudes on the left, longitudes
    // below (centred on their ticks, so reaching past the corners), and
    // the banded edge all round; inches.
    constexpr double left = 0.6, right = 0.35, below = 0.4, above = 0.1;
    const SvgPoint tl = to_svg(g, {f.x1in - static_cast<float>(left), f.y2in + static_cast<float>(above)});
    const SvgPoint br = to_svg(g, {f.x2in + static_cast<float>(right), f.y1in - static_cast<float>(below)});
    return {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
}

bool inside_frame(const SvgBox& text, const SvgBox& frame) {
    const SvgPoint centre{text.x + text.w / 2.0, text.y + text.h / 2.0};
    return centre.x > frame.x && centre.x < frame.x + frame.w && centre.y > frame.y && centre.y < frame.y + frame.h;
}

SvgPoint text_anchor(const SvgBox& text, const SvgBox& frame, std::span<const SvgArrow> arrows) {
    const auto clamp_to = [](SvgPoint p, const SvgBox& b) {
        return SvgPoint{std::clamp(p.x, b.x, b.x + b.w), std::clamp(p.y, b.y, b.y + b.h)};
    };
    const SvgPoint centre{text.x + text.w / 2.0, text.y + text.h / 2.0};
    if (!inside_frame(text, frame)) return clamp_to(clamp_to(centre, frame), text);
    // A dive number ends at its arrow's tip: the tip lies within about a
    // letter's height of its box. A text further from every tip is a name
    // written to the right of what it names (a target's): it keeps the
    // middle of its left edge.
    const auto gap = [&](SvgPoint p) {
        const SvgPoint q = clamp_to(p, text);
        return std::hypot(p.x - q.x, p.y - q.y);
    };
    const SvgArrow* nearest = nullptr;
    for (const SvgArrow& a : arrows)
        if (!nearest || gap(a.tip) < gap(nearest->tip)) nearest = &a;
    if (nearest && gap(nearest->tip) <= text.h) return nearest->base;
    return {text.x, centre.y};
}

SvgPoint to_svg(const HtmlGeometry& g, PagePoint p) {
    return {static_cast<double>(p.x) * kPointsPerInch, (g.height_in - static_cast<double>(p.y)) * kPointsPerInch};
}

std::string html_title(std::string_view mission, int first_dive, int last_dive) {
    std::string t = miscli::last_name(mission);
    if (!t.empty()) t += ": ";
    if (first_dive == last_dive) return t + "dive " + std::to_string(first_dive);
    return t + "dives " + std::to_string(first_dive) + "\xE2\x80\x93" + std::to_string(last_dive);
}

std::string html_page_text(const HtmlPage& page) { return page_text(page, {}); }

void write_html_page(const std::string& path, const HtmlPage& page) {
    const std::string text = page_text(page, path);
    miscli::AtomicFile file(path);
    file.write(text.data(), text.size());
    file.commit();
}

}  // namespace track
