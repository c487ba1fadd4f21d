// The one table of the files a run can write, by the extension of their
// names: the pictures, each drawn on a device of the plot library (EPS,
// PDF, SVG, PNG, WebP), and the mission's own files made from the
// per-dive numbers (KML, GeoJSON, the table, the web page). Each format
// carries its help text and its writer; the usage line, --help's list of
// formats and the driver's writing of each output all come from here.
//
// Adding a format takes one line in the table (output_formats.cpp) and,
// for a mission file, its writer there.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "qpl/devices/page.h"
#include "qpl/frame/mapframe.h"
#include "qpl/devices/registry.h"
#include "track/app/request.h"
#include "track/report/dive_rows.h"

namespace qpl {
class Plot;
}

namespace track {

// What the writers of a run's files draw and write from; the driver makes
// one of its session.
struct OutputSource {
    qpl::Plot& plot;                 // the run's plot context
    const Request& request;          // the picture size and what a picture shows
    qpl::Orientation orient;         // the map's page
    std::string mission;             // the mission's name, for a file's title
    int first_dive = 0;              // the dive range drawn
    int last_dive = 0;
    std::function<void()> draw_map;  // the map on the open plot
    // The per-dive numbers of the drawn dives, made on the first call.
    std::function<std::span<const DiveRow>()> rows;
    qpl::MapFrame frame{};           // the map's frame on the page, inches
    std::span<const float> depth_levels{};  // the depths (m) the shading's grey classes begin at
    const Route* route = nullptr;    // the pilot's targets, if the run has them
    // What --annotate adds over a picture's map (empty when not asked).
    std::function<void()> annotate{};
};

enum class OutputKind {
    picture,  // the map drawn on a device of the plot library
    mission,  // a file of the mission's numbers (the web page holds the map too)
};

// What a picture shows: its page, or the map cut to the box of its ink
// (--fit; automatic leaves it to the format).
enum class PictureShows {
    page_only,        // the hard copy
    page_by_default,  // drawn in lines: the map only when asked for
    map_by_default,   // pixels: the page only when asked for
};

struct OutputFormat {
    std::string_view extension;  // names it in an output file, any case
    OutputKind kind;
    std::string_view help;       // for --help: what the file holds
    // Writes the file path of this format from src.
    void (*writer)(const OutputFormat& format, const OutputSource& src, const std::string& path);
    qpl::DeviceFactory device = nullptr;  // a picture's device; nullptr for a mission file
    PictureShows shows = PictureShows::page_by_default;

    void write(const OutputSource& src, const std::string& path) const { writer(*this, src, path); }
    // Whether a picture of this format shows the drawing rather than the
    // page under fit.
    bool fits_drawing(Request::Fit fit) const;
    // Whether --fit changes what this format shows: a picture other than
    // the hard copy, or the web page (it opens on the map or the page).
    bool takes_fit() const;
    // Whether --size sets its size: a picture of pixels (PNG, WebP).
    bool takes_size() const;
    // Whether what it holds depends on the map's extent (--extent): the
    // pictures and the page, and KML and GeoJSON, whose current arrows are
    // drawn at the map's scale; not the table.
    bool uses_map() const;
};

// The whole table, pictures first, in the order of the help text.
std::span<const OutputFormat> output_formats();
// The format whose extension ends path (any case); nullptr for none. The
// extension alone ("x/.kml") is no name.
const OutputFormat* find_output_format(std::string_view path);
// The format of path; a name without one throws miscli::Error.
const OutputFormat& output_format(std::string_view path);
// The format whose extension is name, with or without its dot, any case
// ("png", ".PNG"); nullptr for none.
const OutputFormat* find_output_format_named(std::string_view name);
// Every format's name (its extension without the dot), in table order:
// "eps, pdf, ...".
std::string output_format_names();
// True when path names a file a run can write.
bool known_output(std::string_view path);
// Every extension in table order, separator between two: ".eps, .pdf,
// ..." for ", ".
std::string output_extensions(std::string_view separator);
// One help line per format: "  .kml      KML 2.2: ...".
std::string output_format_lines();

}  // namespace track
