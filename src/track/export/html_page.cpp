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
#include "track/map/overlay.h"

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
// markup characters as references, and line ends as blanks.
void put_escaped(std::string& out, std::string_view text) {
    for (const char c : miscli::xml_text(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            out += c == '\n' || c == '\r' ? ' ' : c;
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
    out += '>';
    if (r.segment_drawn) put_line(out, "", to_svg(g, r.segment_start), to_svg(g, r.segment_end));
    if (r.arrow_drawn) put_line(out, "a", to_svg(g, r.arrow_base), to_svg(g, r.arrow_tip));
    out += "</g>";
}

// The colour of the map's colour table at index, as #rrggbb.
std::string hex_colour(int index) {
    const qpl::PaperColour c = qpl::table_colour(kMapColours, index);
    std::string hex = "#";
    for (const float v : {c.r, c.g, c.b}) miscli::append_hex_byte(hex, miscli::unit_byte(v));
    return hex;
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

// The newest dive the map drew (the highest number whose segment is
// drawn): it goes last, so that it lies on top of the others.
const DiveRow* newest_dive(std::span<const DiveRow> rows) {
    const DiveRow* newest = nullptr;
    for (const DiveRow& r : rows)
        if (r.segment_drawn && (!newest || r.dive > newest->dive)) newest = &r;
    return newest;
}

// From the document's start to the opening of the map's area: the head
// with the style, the title and the page's own controls.
void put_head(std::string& out, const std::string& title, const DiveRow* newest) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    put_escaped(out, title);
    out += "</title>\n<style>\n";
    out += html_assets::style;
    out += "</style>\n</head>\n<body>\n<header>\n<h1>";
    put_escaped(out, title);
    out += "</h1>\n";
    if (newest) out += "<p id=\"latest\">Newest: dive " + std::to_string(newest->dive) + "</p>\n";
    out += "<button id=\"reset\" type=\"button\">Whole map</button>\n"
           "<p id=\"help\">Point at a dive for its numbers. Wheel or pinch to zoom, drag to pan, "
           "double-click for the whole map. Arrow keys step from dive to dive.</p>\n</header>\n"
           "<main id=\"map\" tabindex=\"0\" aria-describedby=\"help\"";
    put_attr(out, "aria-label", "Map of " + title);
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

// From the end of the map's area to the document's end: the box of a
// dive's numbers and the script.
void put_tail(std::string& out) {
    out += "<div id=\"box\" role=\"status\" aria-live=\"polite\" hidden></div>\n</main>\n<script>\n";
    out += html_assets::script;
    out += "</script>\n</body>\n</html>\n";
}

std::string page_text(const HtmlPage& page, const std::string& name) {
    if (!page.svg) no_svg(name);
    const std::string title = html_title(page.mission, page.first_dive, page.last_dive);
    const DiveRow* newest = newest_dive(page.rows);
    std::string out;
    out.reserve(page.svg->content.size() + page.rows.size() * 560 + html_assets::script.size() +
                html_assets::style.size() + 2048);
    put_head(out, title, newest);
    put_drawing(out, *page.svg, page.geometry);
    put_layer(out, page.rows, newest, page.geometry);
    put_tail(out);
    return out;
}

}  // namespace

HtmlGeometry html_geometry(qpl::Orientation orient) {
    const bool landscape = qpl::is_landscape(orient);
    const double across = landscape ? qpl::kFrameWidth : qpl::kFrameHeight;
    const double up = landscape ? qpl::kFrameHeight : qpl::kFrameWidth;
    return {across, up};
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
