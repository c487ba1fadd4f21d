// The table of output formats: which format a file name picks, what each
// entry holds for the usage line, the help text and the driver, what a
// picture shows under --fit, and that each format's writer writes a file
// of that format.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "qpl/plot.h"
#include "qpl_support.h"
#include "track/app/output_formats.h"

namespace {

using track::OutputFormat;
using track::OutputKind;

TEST(OutputFormats, AFileNamePicksTheFormatByItsExtension) {
    const struct {
        const char* name;
        const char* extension;  // nullptr: none
    } cases[] = {
        {"map.eps", ".eps"}, {"MAP.EPS", ".eps"}, {"a/b/map.Pdf", ".pdf"}, {"map.svg", ".svg"},
        {"dv0042_track.png", ".png"}, {"map.webp", ".webp"}, {"map.png.bak", nullptr}, {"map", nullptr},
        {"png", nullptr}, {".png", nullptr}, {"dir/.png", nullptr}, {"dir.png/map", nullptr},
        {"map.jpeg", nullptr}, {"", nullptr}, {"m.KML", ".kml"}, {"x/.kml", nullptr},
        {"track.GeoJSON", ".geojson"}, {"dives.csv", ".csv"}, {"dives.csv.old", nullptr}, {"page.html", ".html"},
        {"page.htm", nullptr},
    };
    for (const auto& c : cases) {
        const OutputFormat* f = track::find_output_format(c.name);
        EXPECT_EQ(f ? f->extension : "<none>", c.extension ? c.extension : "<none>") << c.name;
        EXPECT_EQ(track::known_output(c.name), c.extension != nullptr) << c.name;
    }
    EXPECT_EQ(track::output_format("a/MAP.Png").extension, ".png");
    EXPECT_EQ(qpltest::fatal_line([] { track::output_format("map.gif"); }),
              " No output format for map.gif: give a name ending in .eps .pdf .svg .png .webp .kml .geojson "
              ".csv .html");
}

// What the driver, the usage line and the help text take from the table
// holds for every line of it.
TEST(OutputFormats, EachKindHasWhatItNeeds) {
    std::set<std::string_view> seen;
    bool mission_seen = false;
    for (const OutputFormat& f : track::output_formats()) {
        ASSERT_GE(f.extension.size(), 2u);
        EXPECT_EQ(f.extension[0], '.') << f.extension;
        EXPECT_TRUE(seen.insert(f.extension).second) << f.extension << " twice";
        EXPECT_FALSE(f.help.empty()) << f.extension;
        EXPECT_NE(f.writer, nullptr) << f.extension;
        // A picture is drawn on a device of its own; a mission file has none.
        EXPECT_EQ(f.device != nullptr, f.kind == OutputKind::picture) << f.extension;
        // Each plot gets a device of its own.
        if (f.device) {
            EXPECT_NE(f.device(), f.device()) << f.extension;
        }
        // The pictures come first, in the help text as in the usage line.
        if (f.kind == OutputKind::mission) mission_seen = true;
        EXPECT_FALSE(mission_seen && f.kind == OutputKind::picture) << f.extension << " after a mission file";
    }
    EXPECT_EQ(track::output_extensions(", "), ".eps, .pdf, .svg, .png, .webp, .kml, .geojson, .csv, .html");
}

// The hard copy is always the page; otherwise --fit decides, and left
// automatic, the pictures of pixels and the web page show the map and the
// others the page.
TEST(OutputFormats, WhatAPictureShowsUnderFit) {
    using Fit = track::Request::Fit;
    const struct {
        const char* extension;
        Fit fit;
        bool drawing;
    } cases[] = {
        {".eps", Fit::automatic, false}, {".eps", Fit::map, false},      {".pdf", Fit::automatic, false},
        {".pdf", Fit::map, true},        {".svg", Fit::automatic, false}, {".svg", Fit::map, true},
        {".png", Fit::automatic, true},  {".png", Fit::page, false},     {".webp", Fit::automatic, true},
        {".webp", Fit::page, false},     {".webp", Fit::map, true},
        // The web page opens on the map's frame unless asked for the page.
        {".html", Fit::automatic, true}, {".html", Fit::page, false},    {".html", Fit::map, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(track::output_format(std::string("m") + c.extension).fits_drawing(c.fit), c.drawing)
            << c.extension << " fit " << static_cast<int>(c.fit);
    }
}

// Each format's writer, through the table, writes a file of its format:
// the first bytes every file of it starts with.
TEST(OutputFormats, EachWriterWritesItsFormat) {
    const std::map<std::string_view, std::string_view> starts = {
        {".eps", "%!PS-Adobe"}, {".pdf", "%PDF-"},  {".svg", "<?xml"},   {".png", "\x89PNG"},
        {".webp", "RIFF"},      {".kml", "<?xml"}, {".geojson", "{"},   {".csv", "dive,"},
        {".html", "<!DOCTYPE html>"},
    };
    qpltest::ScratchDir dir;
    qpl::Plot plot;
    const track::Request request;
    const track::OutputSource src{plot,
                                  request,
                                  qpl::Orientation::portrait,
                                  "mission",
                                  1,
                                  1,
                                  [&plot] {
                                      plot.color(0);
                                      plot.shaderect(1.0f, 1.0f, 2.0f, 2.0f);
                                  },
                                  [] { return std::span<const track::DiveRow>(); }};
    for (const OutputFormat& f : track::output_formats()) {
        const auto start = starts.find(f.extension);
        ASSERT_NE(start, starts.end()) << f.extension << ": no first bytes known";
        const std::string name = std::string("out") + std::string(f.extension);
        f.write(src, name);
        EXPECT_EQ(qpltest::read_file(name).substr(0, start->second.size()), start->second) << f.extension;
    }
}

}  // namespace
