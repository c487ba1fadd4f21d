// The per-dive numbers of a drawn range as files for other programs: the
// dive table as CSV, the track as GeoJSON, and the track with its current
// arrows as KML for map viewers. Each file is written whole through
// miscli::AtomicFile: it appears complete under its name, or not at all
// (the old file stays); a failure is a miscli::Error naming the file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "track/report/dive_rows.h"

namespace track {

// One line of column names (no blanks after the commas), then one line per
// row; a missing value is an empty cell. Lines end in a line feed.
void write_dive_csv(const std::string& path, std::span<const DiveRow> rows);

// An RFC 7946 FeatureCollection: one LineString feature per dive whose
// segment the map drew, from its start fix to its end fix (longitude
// first), with the table's columns as its properties (numbers as numbers,
// times as ISO strings, missing values null). Each number is the shortest
// text of the value its cell holds (cells.h).
void write_geojson(const std::string& path, std::span<const DiveRow> rows);

// A KML 2.2 document named mission_name: folder "Track" (one line per
// drawn dive in the map's colour of its day), folder "Currents" (one red
// line per drawn arrow, from its base to its tip as the map places them)
// and the placemark "Last position" at the last drawn dive's end fix.
void write_kml(const std::string& path, std::string_view mission_name, std::span<const DiveRow> rows);

}  // namespace track
