// The per-dive numbers of a drawn range as files for other programs: the
// dive table as CSV, and the track with its currents and newest position
// as GeoJSON for web maps and as KML for map viewers. Each file is written
// whole through miscli::AtomicFile: it appears complete under its name, or
// not at all (the old file stays); a failure is a miscli::Error naming the
// file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "track/report/dive_rows.h"

namespace track {

// One line of column names (no blanks after the commas), then one line per
// row; a missing value is an empty cell. Lines end in a line feed.
void write_dive_csv(const std::string& path, std::span<const DiveRow> rows);
// The text write_dive_csv writes.
std::string dive_csv_text(std::span<const DiveRow> rows);

// An RFC 7946 FeatureCollection, longitude first, longitudes -180..180, a
// line whose short way crosses 180 degrees cut there into a
// MultiLineString of two: one LineString feature per dive whose segment
// the map drew, from its start fix to its end fix, with the table's
// columns as its properties (numbers as numbers, times as ISO strings,
// missing values null); one feature per current line (DiveRow::
// current_base to current_tip) with "kind": "current", the dive, the
// current's columns and "note" (flag_wording.h, null where it says
// nothing); and the end fix of the last drawn dive as a Point with
// "kind": "position", the table's columns and "note". Each number is the
// shortest text of the value its cell holds (cells.h).
//
// With a route (--targets), the rows' progress columns (cells.h
// kTargetColumns) follow the table's in the dives' properties, and the
// collection ends with a Point per target ("kind": "target", its name,
// radius_m, goto and whether it is the active one) and a line per leg of
// the route ("kind": "route", from and to).
void write_geojson(const std::string& path, std::span<const DiveRow> rows, const Route* route = nullptr);

// A KML 2.2 document named mission_name: a Schema "dive" of typed fields
// (the table's columns and "note"), which every placemark fills as its
// ExtendedData; folder "Track" (one line per drawn dive in the map's
// colour of its day), folder "Currents" (one line per current line with
// an arrowhead as a pair of barbs, red where the map uses the current,
// pale red where it was filled, grey where its flag is bad) and the
// placemark "Last position" at the last drawn dive's end fix, with its
// time. Lines stay whole across 180 degrees: viewers draw the short way.
//
// With a route, the progress columns follow the table's in the schema and
// the descriptions, and folder "Targets" holds a placemark per target (its
// point and its radius as a polygon, the active one in the map's colour
// of it) and the placemark "Route", a line per leg.
void write_kml(const std::string& path, std::string_view mission_name, std::span<const DiveRow> rows,
               const Route* route = nullptr);
// Sets up the XML library once for the process, while it runs one
// thread: after this, KML files may be written on several threads.
void prepare_kml_writers();

}  // namespace track
