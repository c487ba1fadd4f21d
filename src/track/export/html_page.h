// The map as one self-contained web page: the SVG drawing of the map
// inline, with a layer over it that knows each dive (pointing at a dive's
// segment or arrow shows its numbers and highlights it), zoom and pan, and
// keyboard stepping from dive to dive. The page fetches nothing: its
// script and style are inline.
//
// What the page holds over the drawing, for its script and for anyone
// reading it: in <g id="dives">, one <g> per dive the map drew, in dive
// order with the newest last, carrying
//   data-dive             the dive number
//   data-t0, data-t1      start and end, seconds since 1970 UTC (where known)
//   data-day0, data-day1  start and end, decimal day of the year (where no
//                         time in UTC is known)
//   data-lat0, data-lon0, data-lat1, data-lon1   start and end, degrees
//   data-km, data-sog     distance (km) and speed (cm/s) over ground
//   data-east, data-north, data-speed, data-towards
//                         the current: cm/s, and degrees true it flows towards
//   data-current          "measured", "filled" or "smoothed"
//   data-flags            what the row says beyond its numbers, worded
//                         (track::flag_wording): a bad current not used,
//                         a filled or smoothed one
//   data-target, data-target-km, data-target-bearing, data-made-good,
//   data-route-left, data-eta, data-progress, data-pace
//                         with a route (--targets): the target steered for
//                         after the dive, its distance (km) and bearing,
//                         the speed made good (cm/s), the route left (km),
//                         the arrival, worded ("2025-07-30 04:00 UTC"), the
//                         headway ("losing ground") and the pace it rests
//                         on ("-6.6 cm/s over the last 3 dives")
// (a value not known is left out) and, as paths in SVG units, its segment
// (stroked in the track's colour of its day, which the page shows only
// where it draws the recent dives stronger) and (class "a") its current
// arrow. <g id="labels"> holds the drawing's
// lettering, a path per text with data-ax, data-ay: the point the script
// scales it about (text_anchor: beside the frame, or a dive's arrow's
// base), and class "in" for a text inside the frame (inside_frame).
// <g id="newest"> marks the newest dive's segment; <g id="halo"> is the
// highlight of the dive shown.
// With a route, <p id="next"> in the header names the target the glider
// steers for after the newest dive, its distance, the headway and the
// arrival (next_target_text), and <p id="arrival-rule"> says how the
// arrival is computed.
// <div id="panel"> holds what a phone folds behind the header's "More"
// button: the mission's figures, the page's buttons and the control of
// the recent dives. <body> carries data-refresh, the minutes between the
// page's reloads of itself, when it has them.
// <main id="map"> carries data-frame, the box the page opens on ("x y w h",
// SVG units: the map's frame with its labels) unless data-start is "page";
// <script id="csv" type="text/csv"> holds the dive table exactly as
// -o table.csv writes it, for the page's table and its Save button, and
// <ul id="flags"> the wording of each row that says anything beyond its
// numbers (data-dive on each item).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qpl/devices/page.h"
#include "qpl/devices/svg_drawing.h"
#include "qpl/font/kept_text.h"
#include "qpl/frame/mapframe.h"
#include "track/map/us2in.h"
#include "track/report/dive_rows.h"

namespace track {

// The page the SVG drawing was drawn on: inches across and up, as the
// picture files lay it out (portrait 8 x 10, landscape 10 x 8), 72 SVG
// units to the inch with y downward from the top left.
struct HtmlGeometry {
    double width_in = 8.0;
    double height_in = 10.0;
};

// The page of a plot's orientation.
HtmlGeometry html_geometry(qpl::Orientation orient);

struct HtmlPage {
    std::string mission;        // the mission's name, as the page's title gives it
    int first_dive = 1;         // the dive range drawn, for the title
    int last_dive = 1;
    // The map's drawing (qpl::Plot::plclose_svg_memory); none when the
    // plot held no SVG page.
    std::optional<qpl::SvgDrawing> svg;
    // The drawing's lettering (frame labels, dive numbers, the caption),
    // stroked apart from svg (qpl::Plot::keep_texts_apart): the page
    // draws each text itself, at the same size on the screen at any zoom.
    std::vector<qpl::KeptText> texts;
    HtmlGeometry geometry;      // the page that SVG was drawn on
    std::span<const DiveRow> rows;  // the dives drawn; rows with nothing drawn are left out
                                    // of the map's layer, not of the table
    // The map's frame on the page, inches: the page opens on it with its
    // edge labels; none opens on the whole page.
    std::optional<qpl::MapFrame> frame;
    bool whole_page = false;        // open on the whole page all the same (--fit page)
    // The depths (m) the drawing's grey classes begin at, shallowest
    // first, for the page's key.
    std::vector<float> depth_levels;
    // Minutes between the page's reloads of itself while open, keeping
    // its view; 0: it never reloads.
    int refresh_minutes = 0;
};

// The map's frame with room for its edge labels, SVG units: x, y of the
// top left, width, height.
struct SvgBox {
    double x, y, w, h;
};
SvgBox framed_box(const HtmlGeometry& g, const qpl::MapFrame& f);

// SVG units of a page point (inches from the page's lower left, y up).
struct SvgPoint {
    double x, y;
};
SvgPoint to_svg(const HtmlGeometry& g, PagePoint p);

// A current arrow of the drawing, SVG units: the page scales it about its
// base.
struct SvgArrow {
    SvgPoint base, tip;
};

// Whether a text of the drawing (its box) stands inside the map's frame:
// its middle does. Such a text names what it stands by (a dive number, a
// target's name); one outside labels the frame.
bool inside_frame(const SvgBox& text, const SvgBox& frame);

// The point the page scales a text of the drawing about, so that it keeps
// its place beside what it labels. A text outside the map's frame labels
// the frame: the point of its box (SVG units) nearest the frame. One
// inside with an arrow's tip within a letter's height (its box's height)
// labels the arrow whose tip is nearest: that arrow's base, as the arrow
// is scaled, so that the two stay together as drawn. Any other text
// inside is a name written to the right of what it names (a target's):
// it keeps the middle of its box's left edge. frame: the frame's box.
SvgPoint text_anchor(const SvgBox& text, const SvgBox& frame, std::span<const SvgArrow> arrows);

// "MISSION: dives F-L" ("dive F" for one dive), the page's title.
std::string html_title(std::string_view mission, int first_dive, int last_dive);

// The whole page's text. Throws miscli::Error when there is no drawing.
std::string html_page_text(const HtmlPage& page);

// Writes the page to path: complete or not at all (miscli::AtomicFile).
// Throws miscli::Error when the file cannot be written.
void write_html_page(const std::string& path, const HtmlPage& page);

}  // namespace track
