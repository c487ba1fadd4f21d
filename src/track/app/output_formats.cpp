/*
 * Chooses how each output file is written from the extension of its name. One constant table holds
 * a row per format, and the lookups and listings walk it in order, so its order is also the order
 * the user reads. A caller finds a row by path or bare name and calls write on it, which hands the
 * row itself to its writer; this lets write_picture serve several formats, taking the device from
 * the row. The writers share the plot and callbacks of one OutputSource, and those that draw open
 * the plot, draw the map and close it again before returning.
 */
#include "track/app/output_formats.h"

#include <algorithm>

#include "miscli/error.h"
#include "miscli/strutil.h"
#include "qpl/plot.h"
#include "track/export/dive_export.h"
#include "track/export/html_page.h"

namespace track {

namespace {

// The map on a fresh device of the format's, as a file of its own.
void write_picture(const OutputFormat& format, const OutputSource& src, const std::string& path) {
    const Request& r = src.request;
    src.plot.plopen_file(format.device, path, src.orient, r.width_px, r.height_px, format.fits_drawing(r.fit));
    src.draw_map();
    // An empty std::function throws when called, hence the test. The additions come after the map
    // and before the close, so that they land on the same open picture.
    if (src.annotate) src.annotate();
    src.plot.plclosnow();
}

void write_kml_file(const OutputFormat&, const OutputSource& src, const std::string& path) {
    write_kml(path, src.mission, src.rows(), src.route);
}

void write_geojson_file(const OutputFormat&, const OutputSource& src, const std::string& path) {
    write_geojson(path, src.rows(), src.route);
}

void write_csv_file(const OutputFormat&, const OutputSource& src, const std::string& path) {
    write_dive_csv(path, src.rows());
}

// The web page: the map drawn as SVG in memory, the same drawing as an
// .svg file's, with the numbers of each dive drawn; it opens on the map's
// frame, or on the whole page under --fit page.
// The page strokes the drawing's lettering itself, so that it keeps its
// size on the screen at any zoom: the texts are kept apart while the map
// is drawn.
void write_web_page(const OutputFormat& format, const OutputSource& src, const std::string& path) {
    HtmlPage page;
    src.plot.plopen_svg_memory(path, src.orient);
    {
        // The plot outlives page, so its pointer to page.texts must be cleared even when draw_map
        // throws. The destructor does that, and the inner block makes it happen before the plot is
        // closed.
        struct KeepTexts {
            qpl::Plot& plot;
            ~KeepTexts() { plot.keep_texts_apart(nullptr); }
        } keep{src.plot};
        src.plot.keep_texts_apart(&page.texts);
        src.draw_map();
    }
    page.svg = src.plot.plclose_svg_memory();
    page.mission = src.mission;
    page.first_dive = src.first_dive;
    page.last_dive = src.last_dive;
    page.geometry = html_geometry(src.orient);
    page.rows = src.rows();
    page.frame = src.frame;
    page.depth_levels.assign(src.depth_levels.begin(), src.depth_levels.end());
    page.whole_page = !format.fits_drawing(src.request.fit);
    page.refresh_minutes = src.request.refresh_minutes;
    write_html_page(path, page);
}

using enum OutputKind;
using enum PictureShows;

// A row that leaves out the last two fields gets no device and page_by_default. The web page names
// nullptr only to reach the field after it, which takes_fit and fits_drawing read.
constexpr OutputFormat kFormats[] = {
    {".eps", picture, "Encapsulated PostScript", write_picture, qpl::make_eps_device, page_only},
    {".pdf", picture, "PDF", write_picture, qpl::make_pdf_device, page_by_default},
    {".svg", picture, "SVG", write_picture, qpl::make_svg_device, page_by_default},
    {".png", picture, "PNG picture", write_picture, qpl::make_png_device, map_by_default},
    {".webp", picture, "WebP picture (lossless)", write_picture, qpl::make_webp_device, map_by_default},
    {".kml", mission, "KML 2.2: the track, the currents and the last position, for Google Earth", write_kml_file},
    {".geojson", mission, "GeoJSON (RFC 7946): the track's lines with the table's values, the currents, the newest position", write_geojson_file},
    {".csv", mission, "the per-dive table: times, positions, speed over ground, current", write_csv_file},
    {".html", mission, "a web page: the map with the numbers of the dive under the pointer", write_web_page,
     nullptr, map_by_default},
};

}  // namespace

// With automatic, .png gives true and .pdf false; with map both give true, while .eps stays false
// whatever is asked.
bool OutputFormat::fits_drawing(Request::Fit fit) const {
    if (shows == page_only) return false;
    if (fit == Request::Fit::automatic) return shows == map_by_default;
    return fit == Request::Fit::map;
}

bool OutputFormat::takes_fit() const {
    return kind == picture ? shows != page_only : shows == map_by_default;
}

// The kind is tested too because the web page is also map_by_default but has no pixel size.
bool OutputFormat::takes_size() const { return kind == picture && shows == map_by_default; }

// Told by the writer, not by a field: a new mission format counts as using the map unless it
// shares the table's writer.
bool OutputFormat::uses_map() const { return writer != write_csv_file; }

std::span<const OutputFormat> output_formats() { return kFormats; }

const OutputFormat* find_output_format(std::string_view path) {
    for (const OutputFormat& f : kFormats)
        if (miscli::names_extension(path, f.extension)) return &f;
    return nullptr;
}

const OutputFormat& output_format(std::string_view path) {
    if (const OutputFormat* f = find_output_format(path)) return *f;
    throw miscli::Error(miscli::Failure::no_output_format, std::string(path), output_extensions(" "));
}

const OutputFormat* find_output_format_named(std::string_view name) {
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    for (const OutputFormat& f : kFormats) {
        const std::string_view bare = f.extension.substr(1);
        // The sizes are compared first because this form of std::equal reads as many characters
        // from name as bare has. An empty name or a lone dot matches nothing.
        if (bare.size() == name.size() &&
            std::equal(bare.begin(), bare.end(), name.begin(), [](char a, char b) { return miscli::ucase(a) == miscli::ucase(b); }))
            return &f;
    }
    return nullptr;
}

std::string output_format_names() {
    std::string s;
    for (const OutputFormat& f : kFormats) {
        if (!s.empty()) s += ", ";
        s += f.extension.substr(1);
    }
    return s;
}

bool known_output(std::string_view path) { return find_output_format(path) != nullptr; }

std::string output_extensions(std::string_view separator) {
    std::string s;
    for (const OutputFormat& f : kFormats) {
        if (!s.empty()) s += separator;
        s += f.extension;
    }
    return s;
}

std::string output_format_lines() {
    std::string s;
    for (const OutputFormat& f : kFormats) {
        s += "  ";
        s += f.extension;
        // Pads the extension to ten columns: .kml gets 6 spaces, .geojson 2. The size test keeps
        // the unsigned subtraction from wrapping, and a longer extension still gets one space.
        s.append(f.extension.size() < 10 ? 10 - f.extension.size() : 1, ' ');
        s += f.help;
        s += '\n';
    }
    return s;
}

}  // namespace track
