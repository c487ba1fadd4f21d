#include "track/export/html_page.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "miscli/atomic_file.h"
#include "miscli/error.h"
#include "miscli/number_text.h"
#include "miscli/strutil.h"
#include "qpl/colour.h"
#include "qpl/devices/page.h"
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

// Text for an HTML attribute or element: markup characters as references,
// control characters (which a page may not hold) as blanks.
void put_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
        }
    }
}

// v with at most `decimals` decimals, trailing zeros dropped ("12.3",
// "-4", "0"): the page's numbers are many, and short ones keep it small.
std::string num(double v, int decimals) { return miscli::trimmed_text(v, decimals); }

void put_attr(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    put_escaped(out, value);
    out += '"';
}

void put_value(std::string& out, std::string_view name, const std::optional<double>& v, int decimals) {
    if (v) put_attr(out, name, num(*v, decimals));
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
// script words them; html_page.h names them) and its segment and arrow
// as paths in SVG units, which take the pointer. A day of the year goes
// only where the time in UTC is not known.
void put_dive(std::string& out, const DiveRow& r, const HtmlGeometry& g) {
    out += "<g";
    put_attr(out, "data-dive", std::to_string(r.dive));
    put_value(out, "data-t0", r.start_time, 0);
    put_value(out, "data-t1", r.end_time, 0);
    if (!r.start_time) put_value(out, "data-day0", r.start_day, 4);
    if (!r.end_time) put_value(out, "data-day1", r.end_day, 4);
    put_value(out, "data-lat0", r.start_lat, 5);
    put_value(out, "data-lon0", r.start_lon, 5);
    put_value(out, "data-lat1", r.end_lat, 5);
    put_value(out, "data-lon1", r.end_lon, 5);
    put_value(out, "data-km", r.distance_km, 3);
    put_value(out, "data-sog", r.speed_over_ground_cm_s, 1);
    put_value(out, "data-east", r.current_east_cm_s, 1);
    put_value(out, "data-north", r.current_north_cm_s, 1);
    put_value(out, "data-speed", r.current_speed_cm_s, 1);
    put_value(out, "data-towards", r.current_towards_deg, 0);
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

// One attribute of a start tag, as written.
struct Attr {
    std::string_view name, value;
};

// The attributes of a start tag's text after its element name.
std::vector<Attr> attributes(std::string_view tag) {
    std::vector<Attr> out;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < tag.size()) {
        while (i < tag.size() && (blank(tag[i]) || tag[i] == '/')) ++i;
        const std::size_t n0 = i;
        while (i < tag.size() && !blank(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
        if (i == n0) break;
        Attr a{tag.substr(n0, i - n0), {}};
        while (i < tag.size() && blank(tag[i])) ++i;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && blank(tag[i])) ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char q = tag[i++];
                const std::size_t end = tag.find(q, i);
                const std::size_t stop = end == std::string_view::npos ? tag.size() : end;
                a.value = tag.substr(i, stop - i);
                i = stop + 1;
            } else {
                const std::size_t v0 = i;
                while (i < tag.size() && !blank(tag[i])) ++i;
                a.value = tag.substr(v0, i - v0);
            }
        }
        out.push_back(a);
    }
    return out;
}

[[noreturn]] void no_svg(const std::string& name) {
    throw miscli::Error(miscli::Failure::system, name, "the map's drawing holds no SVG page", "write");
}

std::string page_text(const HtmlPage& page, const std::string& name) {
    const std::string_view svg = page.svg;
    const std::size_t open = svg.find("<svg");
    const std::size_t open_end = open == std::string_view::npos ? open : svg.find('>', open);
    const std::size_t close = svg.rfind("</svg>");
    if (open_end == std::string_view::npos || close == std::string_view::npos || close < open_end) no_svg(name);
    if (svg[open_end - 1] == '/') no_svg(name);  // an empty page: <svg .../>

    const HtmlGeometry& g = page.geometry;
    const std::string title = html_title(page.mission, page.first_dive, page.last_dive);

    // The dives the map drew, the newest (the highest number whose
    // segment is drawn) last, so that it lies on top of the others.
    const DiveRow* newest = nullptr;
    for (const DiveRow& r : page.rows)
        if (r.segment_drawn && (!newest || r.dive > newest->dive)) newest = &r;

    std::string out;
    out.reserve(svg.size() + page.rows.size() * 560 + html_assets::script.size() + html_assets::style.size() + 2048);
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

    // The drawing's root element, sized by the page instead of its own
    // width and height; its view box is the whole page in points.
    out += "<svg";
    bool has_view_box = false;
    for (const Attr& a : attributes(svg.substr(open + 4, open_end - open - 4))) {
        if (a.name == "width" || a.name == "height") continue;
        if (a.name == "viewBox") has_view_box = true;
        out += ' ';
        out += a.name;
        out += "=\"";
        out += a.value;
        out += '"';
    }
    if (!has_view_box)
        put_attr(out, "viewBox", "0 0 " + num(g.width_in * kPointsPerInch, 3) + " " + num(g.height_in * kPointsPerInch, 3));
    out += " preserveAspectRatio=\"xMidYMid meet\" aria-hidden=\"true\">";
    out.append(svg.substr(open_end + 1, close - open_end - 1));

    out += "<g id=\"dives\">";
    for (const DiveRow& r : page.rows)
        if ((r.segment_drawn || r.arrow_drawn) && &r != newest) put_dive(out, r, g);
    if (newest) put_dive(out, *newest, g);
    out += "</g>\n";
    if (newest) put_newest(out, *newest, g);
    out += "<g id=\"halo\" visibility=\"hidden\"><path/><path class=\"a\"/></g>\n</svg>\n"
           "<div id=\"box\" role=\"status\" aria-live=\"polite\" hidden></div>\n</main>\n<script>\n";
    out += html_assets::script;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

}  // namespace

HtmlGeometry html_geometry(char orient) {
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
