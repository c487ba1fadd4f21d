#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "miscli/atomic_file.h"
#include "miscli/number_text.h"
#include "miscli/strutil.h"
#include "miscli/utf8_text.h"
#include "qpl/colour.h"
#include "track/export/cells.h"
#include "track/export/dive_export.h"
#include "track/map/overlay.h"
#include "track/map/targets_layer.h"
#include "track/model/geo.h"
#include "track/report/flag_wording.h"

namespace track {

namespace {

constexpr const char* kNamespace = "http://www.opengis.net/kml/2.2";

// A libxml2 call that failed: the output (see Sink) or memory.
struct XmlFailure {};

// Where the writer's bytes go: the file, through its non-throwing write,
// since the writer calls back from C. The first failure is kept.
struct Sink {
    miscli::AtomicFile& file;
    int err = 0;
};

extern "C" int sink_write(void* context, const char* buffer, int len) {
    auto& sink = *static_cast<Sink*>(context);
    if (sink.err == 0) sink.err = sink.file.write_some(buffer, static_cast<std::size_t>(len));
    return sink.err == 0 ? len : -1;
}

extern "C" int sink_close(void*) { return 0; }

// While this lives, libxml2 says nothing on the console: a failure is the
// writer's to report, as one typed error.
class QuietLibxml {
public:
    QuietLibxml() : generic_(xmlGenericError), generic_context_(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(nullptr, quiet);
    }
    ~QuietLibxml() { xmlSetGenericErrorFunc(generic_context_, generic_); }
    QuietLibxml(const QuietLibxml&) = delete;
    QuietLibxml& operator=(const QuietLibxml&) = delete;

private:
    static void quiet(void*, const char*, ...) {}
    xmlGenericErrorFunc generic_;
    void* generic_context_;
};

const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// The document's elements through libxml2's writer; every call checked.
class Writer {
public:
    explicit Writer(Sink& sink) {
        xmlOutputBufferPtr out = xmlOutputBufferCreateIO(sink_write, sink_close, &sink, nullptr);
        if (!out) throw XmlFailure{};
        w_ = xmlNewTextWriter(out);  // owns out from here
        if (!w_) {
            xmlOutputBufferClose(out);
            throw XmlFailure{};
        }
        if (xmlTextWriterSetIndent(w_, 1) < 0 || xmlTextWriterSetIndentString(w_, x(" ")) < 0) {
            xmlFreeTextWriter(w_);
            throw XmlFailure{};
        }
    }
    ~Writer() { xmlFreeTextWriter(w_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void start_document() { check(xmlTextWriterStartDocument(w_, nullptr, "UTF-8", nullptr)); }
    void end_document() {
        check(xmlTextWriterEndDocument(w_));
        check(xmlTextWriterFlush(w_));
    }
    void start(const char* name) { check(xmlTextWriterStartElement(w_, x(name))); }
    void end() { check(xmlTextWriterEndElement(w_)); }
    // Texts go in as XML may hold them (miscli::xml_text): a name may hold
    // any byte, and the writer copies bytes as they are. It escapes the
    // markup characters.
    void attribute(std::string_view name, std::string_view value) {
        check(xmlTextWriterWriteAttribute(w_, x(std::string(name).c_str()), x(miscli::xml_text(value).c_str())));
    }
    void text(std::string_view text) { check(xmlTextWriterWriteString(w_, x(miscli::xml_text(text).c_str()))); }
    void element(const char* name, std::string_view text) {
        check(xmlTextWriterWriteElement(w_, x(name), x(miscli::xml_text(text).c_str())));
    }

private:
    static void check(int rc) {
        if (rc < 0) throw XmlFailure{};
    }
    xmlTextWriterPtr w_ = nullptr;
};

// KML's colour: alpha, blue, green, red, two hex digits each.
std::string kml_colour(float r, float g, float b) {
    std::string out = "ff";
    for (const float v : {b, g, r}) miscli::append_hex_byte(out, miscli::unit_byte(v));
    return out;
}
std::string kml_colour(const qpl::PaperColour& c) { return kml_colour(c.r, c.g, c.b); }

std::string track_style(int colour) { return "track-colour-" + std::to_string(colour); }

void line_style(Writer& w, const std::string& id, const std::string& colour, const char* width) {
    w.start("Style");
    w.attribute("id", id);
    w.start("LineStyle");
    w.element("color", colour);
    w.element("width", width);
    w.end();
    w.end();
}

// "lon,lat" of a fix of the table: its own values, whole.
std::string fix_coordinate(double lon, double lat) {
    return real_text(Real{lon, std::nullopt}) + "," + real_text(Real{lat, std::nullopt});
}

// "lon,lat" of a point the program computes (an arrow's ends), to a tenth
// of a metre.
std::string computed_coordinate(double lon, double lat) {
    return real_text(Real{lon, kDegreeDecimals}) + "," + real_text(Real{lat, kDegreeDecimals});
}

void line(Writer& w, const std::string& coordinates) {
    w.start("LineString");
    w.element("tessellate", "1");
    w.element("coordinates", coordinates);
    w.end();
}

// The arrowhead of a current line as a pair of barbs back from the tip, a
// quarter of the line long and 25 degrees off it each side, drawn in the
// plane east and north of the tip: "left,tip,right", or "" for a line of
// no length.
std::string arrowhead(GeoPoint base, GeoPoint tip) {
    constexpr double kRadian = std::numbers::pi / 180.0;
    constexpr double kBarbShare = 0.25;
    constexpr double kBarbAngle = 25.0 * kRadian;
    const double east_scale = std::cos(tip.lat * kRadian);
    const double dx = wrapped_lon(tip.lon - base.lon) * east_scale;
    const double dy = tip.lat - base.lat;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0) || !(east_scale > 0.0)) return "";
    const double back = std::atan2(-dy, -dx);
    const auto barb = [&](double angle) {
        const double bx = kBarbShare * length * std::cos(back + angle);
        const double by = kBarbShare * length * std::sin(back + angle);
        return computed_coordinate(wrapped_lon(tip.lon + bx / east_scale), tip.lat + by);
    };
    return barb(-kBarbAngle) + " " + computed_coordinate(tip.lon, tip.lat) + " " + barb(kBarbAngle);
}

// The times of a dive, where it has them.
void time_span(Writer& w, const DiveRow& r) {
    if (!r.start_time && !r.end_time) return;
    const std::string begin = r.start_time ? iso_utc(*r.start_time) : "";
    const std::string end = r.end_time ? iso_utc(*r.end_time) : "";
    if (begin.empty() && end.empty()) return;
    w.start("TimeSpan");
    if (!begin.empty()) w.element("begin", begin);
    if (!end.empty()) w.element("end", end);
    w.end();
}

// The field the flag wording goes in, after the table's columns.
constexpr const char* kNoteField = "note";

// The dive's table values, one "column: value" line each, the missing left
// out, and what its flags say (flag_wording.h) where they say anything.
std::string description(const DiveRow& r) {
    std::string text;
    const auto cells = row_cells(r);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::string value = cell_text(cells[c]);
        if (value.empty()) continue;
        if (!text.empty()) text += '\n';
        text.append(kColumns[c]).append(": ").append(value);
    }
    if (const std::string note = flag_wording(r); !note.empty())
        text.append("\n").append(kNoteField).append(": ").append(note);
    const TargetCells more = target_cells(r);
    for (std::size_t c = 0; c < more.size(); ++c)
        if (const std::string value = cell_text(more[c]); !value.empty())
            text.append("\n").append(kTargetColumns[c]).append(": ").append(value);
    return text;
}

// KML's type of a column's field: whole numbers int, real ones double,
// times and names string.
const char* field_type(std::size_t c) {
    if (c == column("dive") || c == column("flag")) return "int";
    if (c == column("start_time") || c == column("end_time") || c == column("current")) return "string";
    return "double";
}

constexpr const char* kSchemaId = "dive";

// The typed fields every placemark's ExtendedData fills: the table's
// columns in its order, then the flag wording.
void schema(Writer& w, bool targets) {
    w.start("Schema");
    w.attribute("name", kSchemaId);
    w.attribute("id", kSchemaId);
    const auto field = [&](std::string_view name, const char* type) {
        w.start("SimpleField");
        w.attribute("name", name);
        w.attribute("type", type);
        w.end();
    };
    for (std::size_t c = 0; c < kColumns.size(); ++c) field(kColumns[c], field_type(c));
    field(kNoteField, "string");
    if (targets)
        for (const std::string_view name : kTargetColumns)
            field(name, target_text_column(name) ? "string" : "double");
    w.end();
}

// The dive's values as data of the schema, the missing left out.
void extended_data(Writer& w, const DiveRow& r) {
    w.start("ExtendedData");
    w.start("SchemaData");
    w.attribute("schemaUrl", std::string("#") + kSchemaId);
    const auto data = [&](std::string_view name, const std::string& value) {
        if (value.empty()) return;
        w.start("SimpleData");
        w.attribute("name", name);
        w.text(value);
        w.end();
    };
    const RowCells cells = row_cells(r);
    for (std::size_t c = 0; c < cells.size(); ++c) data(kColumns[c], cell_text(cells[c]));
    data(kNoteField, flag_wording(r));
    const TargetCells more = target_cells(r);
    for (std::size_t c = 0; c < more.size(); ++c) data(kTargetColumns[c], cell_text(more[c]));
    w.end();
    w.end();
}

std::string dive_name(const DiveRow& r) { return "Dive " + std::to_string(r.dive); }

void track_placemark(Writer& w, const DiveRow& r) {
    w.start("Placemark");
    w.element("name", dive_name(r));
    w.element("description", description(r));
    time_span(w, r);
    w.element("styleUrl", "#" + track_style(r.segment_colour));
    extended_data(w, r);
    line(w, fix_coordinate(*r.start_lon, *r.start_lat) + " " + fix_coordinate(*r.end_lon, *r.end_lat));
    w.end();
}

// A used current in the map's red; a filled one paler (no value of its
// own); a bad one, which the map leaves out, grey and thin.
const char* current_style(const DiveRow& r) {
    if (current_bad(r)) return "current-bad";
    if (r.current == CurrentKind::filled) return "current-filled";
    return "current";
}

void current_placemark(Writer& w, const DiveRow& r) {
    w.start("Placemark");
    w.element("name", dive_name(r));
    // The current's speed and direction as the table gives them.
    const RowCells cells = row_cells(r);
    std::string text;
    if (const std::string speed = cell_text(cells[column("current_speed_cm_s")]); !speed.empty())
        text = speed + " cm/s";
    if (const std::string towards = cell_text(cells[column("current_towards_deg")]); !towards.empty())
        text += " towards " + towards + " degrees true";
    const std::string_view kind = current_kind_name(r.current);
    if (!kind.empty()) text.append(" (").append(kind).append(")");
    if (const std::string note = flag_wording(r); !note.empty()) text.append("\n").append(note);
    w.element("description", text);
    time_span(w, r);
    w.element("styleUrl", std::string("#") + current_style(r));
    extended_data(w, r);
    // The shaft, and the head as a pair of barbs: lines every viewer
    // draws, whatever its icons.
    const GeoPoint base = *r.current_base, tip = *r.current_tip;
    const std::string shaft = computed_coordinate(base.lon, base.lat) + " " + computed_coordinate(tip.lon, tip.lat);
    const std::string head = arrowhead(base, tip);
    w.start("MultiGeometry");
    line(w, shaft);
    if (!head.empty()) line(w, head);
    w.end();
    w.end();
}

void last_position(Writer& w, const DiveRow& r) {
    w.start("Placemark");
    w.element("name", "Last position");
    std::string text = "End of dive " + std::to_string(r.dive);
    if (r.end_time) {
        const std::string when = iso_utc(*r.end_time);
        if (!when.empty()) text += ", " + when;
    }
    w.element("description", text);
    if (r.end_time) {
        if (const std::string when = iso_utc(*r.end_time); !when.empty()) {
            w.start("TimeStamp");
            w.element("when", when);
            w.end();
        }
    }
    w.element("styleUrl", "#last-position");
    extended_data(w, r);
    w.start("Point");
    w.element("coordinates", fix_coordinate(*r.end_lon, *r.end_lat));
    w.end();
    w.end();
}

// Points round a target's radius in its polygon.
constexpr int kRingPoints = 72;

void target_placemark(Writer& w, const Route& route, std::size_t i, bool active) {
    const Target& t = route.targets[i];
    w.start("Placemark");
    w.element("name", t.name);
    std::string text = "radius " + real_text(Real{t.radius_m, std::nullopt}) + " m";
    if (route.targets[t.next].name != t.name) text += ", then " + route.targets[t.next].name;
    if (active) text += "; the glider steers for it";
    w.element("description", text);
    w.element("styleUrl", active ? "#target-active" : "#target");
    w.start("MultiGeometry");
    w.start("Point");
    w.element("coordinates", fix_coordinate(t.lon, t.lat));
    w.end();
    w.start("Polygon");
    w.element("tessellate", "1");
    w.start("outerBoundaryIs");
    w.start("LinearRing");
    std::string ring;
    for (const GeoPoint& p : target_ring(t, kRingPoints)) {
        if (!ring.empty()) ring += ' ';
        ring += computed_coordinate(p.lon, p.lat);
    }
    w.element("coordinates", ring);
    w.end();
    w.end();
    w.end();
    w.end();
    w.end();
}

// Folder "Targets": each target, and the route as a line per leg.
void targets_folder(Writer& w, const Route& route, std::size_t active) {
    w.start("Folder");
    w.element("name", "Targets");
    for (std::size_t i = 0; i < route.targets.size(); ++i) target_placemark(w, route, i, i == active);
    w.start("Placemark");
    w.element("name", "Route");
    w.element("styleUrl", "#route");
    w.start("MultiGeometry");
    for (const Target& t : route.targets) {
        const Target& to = route.targets[t.next];
        if (&to != &t) line(w, fix_coordinate(t.lon, t.lat) + " " + fix_coordinate(to.lon, to.lat));
    }
    w.end();
    w.end();
    w.end();
}

// The styles of the targets: black lines and no fill, the active one in
// the map's colour of it, and the route's line.
void target_styles(Writer& w) {
    for (const bool active : {false, true}) {
        w.start("Style");
        w.attribute("id", active ? "target-active" : "target");
        w.start("LineStyle");
        w.element("color", active ? kml_colour(qpl::table_colour(kMapColours, kActiveTargetColour))
                                  : kml_colour(0.0f, 0.0f, 0.0f));
        w.element("width", active ? "3" : "1");
        w.end();
        w.start("PolyStyle");
        w.element("fill", "0");
        w.end();
        w.end();
    }
    line_style(w, "route", kml_colour(0.0f, 0.0f, 0.0f), "1");
}

void document(Writer& w, std::string_view mission_name, std::span<const DiveRow> rows, const Route* route) {
    w.start_document();
    w.start("kml");
    w.attribute("xmlns", kNamespace);
    w.start("Document");
    w.element("name", std::string(mission_name));
    // The map's colours: the track's two of the table, the arrows' red.
    for (const int colour : {1, 3})
        line_style(w, track_style(colour), kml_colour(qpl::table_colour(kMapColours, colour)), "3");
    // The map's red for the currents it uses, a pale red for the filled
    // ones, grey for the bad ones it leaves out.
    line_style(w, "current", kml_colour(qpl::table_colour(kMapColours, kVectorColour)), "2");
    line_style(w, "current-filled", kml_colour(1.0f, 0.6f, 0.6f), "2");
    line_style(w, "current-bad", kml_colour(0.5f, 0.5f, 0.5f), "1");
    w.start("Style");
    w.attribute("id", "last-position");
    w.start("IconStyle");
    w.element("scale", "1.2");
    w.end();
    w.end();
    if (route) target_styles(w);
    schema(w, route != nullptr);

    w.start("Folder");
    w.element("name", "Track");
    const DiveRow* last = nullptr;
    for (const DiveRow& r : rows) {
        if (!r.segment_drawn) continue;
        track_placemark(w, r);
        last = &r;
    }
    w.end();

    w.start("Folder");
    w.element("name", "Currents");
    for (const DiveRow& r : rows)
        if (r.current_base) current_placemark(w, r);
    w.end();

    if (last) last_position(w, *last);
    if (route) targets_folder(w, *route, active_target(*route, rows));
    w.end();  // Document
    w.end();  // kml
    w.end_document();
}

}  // namespace

void write_kml(const std::string& path, std::string_view mission_name, std::span<const DiveRow> rows,
               const Route* route) {
    miscli::AtomicFile file(path);
    Sink sink{file};
    const QuietLibxml quiet;
    bool written = false;
    try {
        Writer w(sink);
        document(w, miscli::last_name(mission_name), rows, route);
        written = true;
    } catch (const XmlFailure&) {
    }
    // The writer is gone here: nothing more reaches the file.
    if (sink.err != 0) file.fail("write", sink.err);
    if (!written) file.fail("write", "out of memory");
    file.commit();
}

void prepare_kml_writers() { xmlInitParser(); }

}  // namespace track
