/*
 * Maps an output name to its format by extension and builds the usage text from the same data. Two
 * tables feed it, the plot library's devices and kMissionFormats, and where both are listed the
 * devices come first. A new row in kMissionFormats therefore reaches the lookup, the extension
 * list and the help lines without other changes here.
 */
#include "track/app/outputs.h"

#include "miscli/strutil.h"
#include "qpl/devices/registry.h"

namespace track {

namespace {

constexpr MissionFormat kMissionFormats[] = {
    {".kml", "KML 2.2: the track, the currents and the last position, for Google Earth", MissionFile::kml},
    {".geojson", "GeoJSON (RFC 7946): one line per drawn dive with the table's values", MissionFile::geojson},
    {".csv", "the per-dive table: times, positions, speed over ground, current", MissionFile::table},
    {".html", "a web page: the map with the numbers of the dive under the pointer", MissionFile::html},
};

}  // namespace

std::span<const MissionFormat> mission_formats() { return kMissionFormats; }

const MissionFormat* mission_format_for(std::string_view path) {
    for (const MissionFormat& f : kMissionFormats)
        if (miscli::names_extension(path, f.extension)) return &f;
    return nullptr;
}

bool known_output(std::string_view path) {
    return qpl::device_for_file(path) != nullptr || mission_format_for(path) != nullptr;
}

std::string output_extensions(std::string_view separator) {
    std::string s = qpl::file_extensions(separator);
    for (const MissionFormat& f : kMissionFormats) {
        s += separator;
        s += f.extension;
    }
    return s;
}

std::string output_format_lines() {
    std::string s;
    auto line = [&s](std::string_view ext, std::string_view what) {
        s += "  ";
        s += ext;
        // Pads to 10 columns: ".kml" gets 6 spaces and ".geojson" 2. The size test also keeps the
        // unsigned subtraction from wrapping for a longer extension, which gets one space.
        s.append(ext.size() < 10 ? 10 - ext.size() : 1, ' ');
        s += what;
        s += '\n';
    };
    for (const qpl::DeviceEntry& e : qpl::device_table())
        if (!e.extension.empty()) line(e.extension, e.format);
    for (const MissionFormat& f : kMissionFormats) line(f.extension, f.format);
    return s;
}

}  // namespace track
