// The files a run can write, by the extension of their names: the
// pictures of the plot library's devices (EPS, PDF, SVG, PNG, WebP) and
// the mission's own files made from the per-dive numbers (the table, KML,
// GeoJSON, the web page).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace track {

enum class MissionFile { table, kml, geojson, html };

struct MissionFormat {
    std::string_view extension;
    std::string_view format;  // for help texts
    MissionFile file;
};

// The mission's own files, in the order of the help text.
std::span<const MissionFormat> mission_formats();
// The format whose extension ends path (any case); nullptr for none. The
// extension alone ("x/.kml") is no name.
const MissionFormat* mission_format_for(std::string_view path);
// True when path names a file a run can write (a picture or a mission
// file).
bool known_output(std::string_view path);
// Every extension a run writes, pictures first: ".eps, .pdf, ..." for
// separator ", ".
std::string output_extensions(std::string_view separator);
// One help line per format: "  .kml      KML for Google Earth ...".
std::string output_format_lines();

}  // namespace track
