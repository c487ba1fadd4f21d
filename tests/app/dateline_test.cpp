// A mission across 180 degrees, drawn by the real binary: a 40-dive
// mission near Fiji drifting from 179.6 E to 179.6 W over a text grid
// written past 180 and over a global netCDF grid stored -180..180 (its
// window read across the seam). The hard copy is read back: the frame is
// as wide as the mission (not the globe), its longitude labels name each
// place once and in order (179 E, 180, 179 W), every dive lies inside it,
// no dive's segment is longer than its geodesic length at the map's
// scale, and both grids shade the map alike; the table keeps the file's
// longitudes within -180..180.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "nc_support.h"
#include "orientation_support.h"
#include "qpl/font/text.h"
#include "qpl/frame/map_axes_detail.h"
#include "qpl/plot.h"
#include "qpl_support.h"

namespace {

namespace fs = std::filesystem;
using qpl::map_axes_detail::globe_lon_label;
using qpl::map_axes_detail::lat_label;
using qpl::map_axes_detail::LabelText;
using qpl::map_axes_detail::view;

// The plot context the labels' strokes are drawn on for comparison.
qpl::Plot plot;

// One drawing call of a hard copy, page coordinates in 0.001 in: a pen
// move (M) or draw (D) at pts[0], or a fill (F) of pts, in the colour
// selected then (RGB00, GRY02, ...).
struct Event {
    char kind;
    std::vector<std::pair<int, int>> pts;
    std::string colour;
};

// The drawing calls of an EPS file. A landscape page lies on its paper a
// quarter turn counter-clockwise; the map's frame always starts at 1.0 by
// 0.8 in on the page, so the first point of the first fill (the frame's
// background) tells the two apart.
std::vector<Event> parse_eps(const std::string& eps) {
    std::vector<Event> out;
    std::istringstream in(eps);
    std::string line, colour;
    bool body = false;
    while (std::getline(in, line)) {
        if (line.rfind("/RGB99", 0) == 0 || line.rfind("/GRY99", 0) == 0) {
            body = true;
            continue;
        }
        if (!body || line.empty() || line[0] == '/' || line.find("setlinewidth") != std::string::npos) continue;
        if ((line.rfind("RGB", 0) == 0 || line.rfind("GRY", 0) == 0) && line.size() == 5) {
            colour = line;
            continue;
        }
        int x = 0, y = 0;
        char word[16] = {};
        if (line == " {") {
            out.push_back({'F', {}, colour});
        } else if (std::sscanf(line.c_str(), "%d %d %15s", &x, &y, word) == 3) {
            const std::string w = word;
            if (w == "M" || w == "D")
                out.push_back({w[0], {{x, y}}, colour});
            else if ((w == "moveto" || w == "lineto") && !out.empty())
                out.back().pts.push_back({x, y});
        }
    }
    const auto first = std::find_if(out.begin(), out.end(), [](const Event& e) { return e.kind == 'F'; });
    if (first != out.end() && !first->pts.empty() && first->pts[0] == std::pair{7200, 1000}) {
        for (Event& e : out)
            for (auto& [x, y] : e.pts) std::tie(x, y) = std::pair{y, 8000 - x};
    }
    return out;
}

// What letter() draws for each text at the origin, page units.
std::vector<Event> strokes_at_origin(std::string_view text) {
    plot.plopen_capture(qpltest::kPortrait);
    qpl::letter(plot, 0.0f, 0.0f, qpl::map_axes_detail::kLabelHeight, 0.0f, text);
    return parse_eps(plot.plclose_capture());
}

struct Candidate {
    double value;                  // degrees the text says, on the map's axis
    std::vector<Event> strokes;    // relative to the label's anchor
    std::string text;
};

// Degrees, minutes and the letter of a label's text(s) ("179\sup{o}30W "):
// east positive and west past 180 on the map's axis, north positive, 180
// (no letter) as it is.
double said_value(const std::string& text) {
    int d = 0, m = 0;
    char letter = ' ';
    const std::size_t sign = text.find("\\sup{o}");
    d = std::stoi(text.substr(0, sign));
    const std::string rest = text.substr(sign + 7);
    const std::size_t digits = rest.find_first_of("0123456789");
    const std::size_t end = rest.find_first_not_of(" 0123456789");
    if (digits != std::string::npos && digits < end) m = std::stoi(rest.substr(digits, end - digits));
    if (end != std::string::npos) letter = rest[end];
    const double v = d + m / 60.0;
    switch (letter) {
    case 'W': return 360.0 - v;
    case 'S': return -v;
    default: return v;
    }
}

// Candidates of one text once.
void add_once(std::vector<Candidate>& c, std::vector<Event> strokes, const std::string& text) {
    for (const Candidate& seen : c)
        if (seen.text == text) return;
    c.push_back({said_value(text), std::move(strokes), text});
}

// Whether events from `at` are the candidate's strokes moved by (dx, dy),
// each point within 2 units (the tick's position is rounded in the file).
bool drawn_at(const std::vector<Event>& ev, std::size_t at, const std::vector<Event>& strokes, int dx, int dy) {
    if (at + strokes.size() > ev.size()) return false;
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const Event& e = ev[at + k];
        if (e.kind != strokes[k].kind || e.pts.size() != 1) return false;
        if (std::abs(e.pts[0].first - strokes[k].pts[0].first - dx) > 2) return false;
        if (std::abs(e.pts[0].second - strokes[k].pts[0].second - dy) > 2) return false;
    }
    return true;
}

int units(double inches) { return static_cast<int>(std::lround(inches * 1000.0)); }

// Longitude labels as a map past 180 names them, every half minute over
// 177..183 degrees, each centred under its tick.
std::vector<Candidate> lon_candidates() {
    std::vector<Candidate> c;
    for (int n = 177 * 120; n <= 183 * 120; ++n) {
        const float value = static_cast<float>(n) / 120.0f;
        const LabelText t = globe_lon_label(value);
        const float centre = qpl::justy(plot, qpl::map_axes_detail::kLabelHeight, view(t))[1];
        std::vector<Event> s = strokes_at_origin(view(t));
        for (Event& e : s) e.pts[0].first -= units(centre);
        add_once(c, std::move(s), std::string(view(t)));
    }
    return c;
}

// Latitude labels every half minute over 18..16 S, right-justified against
// the tick's outer end: one line on a whole degree, else two.
std::vector<Candidate> lat_candidates() {
    std::vector<Candidate> c;
    const float h = qpl::map_axes_detail::kLabelHeight;
    for (int n = -18 * 120; n <= -16 * 120; ++n) {
        const auto l = lat_label(static_cast<float>(n) / 120.0f);
        std::vector<Event> s;
        const auto add = [&](const LabelText& t, float dy) {
            const float end = qpl::justy(plot, h, view(t))[2];
            for (Event e : strokes_at_origin(view(t))) {
                e.pts[0].first -= units(end);
                e.pts[0].second += units(dy);
                s.push_back(e);
            }
        };
        if (!l.split) {
            add(l.first, -0.5f * h);
        } else {
            add(l.first, 0.02f);
            add(l.second, -1.2f * h);
        }
        add_once(c, std::move(s), std::string(view(l.first)) + (l.split ? std::string(view(l.second)) : ""));
    }
    return c;
}

// A label read back: its tick's position (page units) and value.
struct Tick {
    int at;
    double value;
    std::string text;
};

// The ticks of one side of the frame and what their labels say: a tick
// is a move to (x, y1) and a draw to (x, y1 - 100) below the frame
// (bottom), or from (x1 - 100, y) to (x1, y) left of it; its label follows
// it. The longest candidate drawn there names it; none is a failure.
std::vector<Tick> read_ticks(const std::vector<Event>& ev, int x1, int y1, bool bottom,
                             const std::vector<Candidate>& candidates) {
    std::vector<Tick> ticks;
    for (std::size_t i = 0; i + 1 < ev.size(); ++i) {
        const Event& a = ev[i];
        const Event& b = ev[i + 1];
        if (a.kind != 'M' || b.kind != 'D' || a.colour != "RGB00") continue;
        const auto [ax, ay] = a.pts[0];
        const auto [bx, by] = b.pts[0];
        const bool is_tick = bottom ? ay == y1 && bx == ax && by == y1 - 100 : ax == x1 - 100 && bx == x1 && by == ay;
        if (!is_tick) continue;
        const int along = bottom ? ax : ay;
        const int dx = bottom ? ax : x1 - 100;
        const int dy = bottom ? y1 - 250 : ay;
        const Candidate* best = nullptr;
        for (const Candidate& c : candidates)
            if (drawn_at(ev, i + 2, c.strokes, dx, dy) && (!best || c.strokes.size() > best->strokes.size())) best = &c;
        EXPECT_NE(best, nullptr) << "no label read at the tick at " << along;
        if (best) ticks.push_back({along, best->value, best->text});
    }
    return ticks;
}

// The dive table as -o map.csv writes it: a row per dive, by column name.
std::vector<std::map<std::string, std::string>> read_csv(const fs::path& p) {
    std::ifstream f(p);
    std::string line;
    std::vector<std::string> names;
    std::vector<std::map<std::string, std::string>> rows;
    const auto split = [](const std::string& s) {
        std::vector<std::string> cells;
        std::stringstream in(s);
        std::string cell;
        while (std::getline(in, cell, ',')) cells.push_back(cell);
        if (!s.empty() && s.back() == ',') cells.emplace_back();
        return cells;
    };
    if (std::getline(f, line)) names = split(line);
    while (std::getline(f, line)) {
        const auto cells = split(line);
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < names.size() && k < cells.size(); ++k) row[names[k]] = cells[k];
        rows.push_back(row);
    }
    return rows;
}

// The text grid again as a global netCDF-4 grid stored -180..180 (heights
// up, as GEBCO's): the text's cells where it has them, deep water
// elsewhere, so that a map across 180 needs both ends of every row.
void write_global_grid(const fs::path& text, const fs::path& out) {
    const nctest::TextGrid t = nctest::parse_text_grid(text);
    ASSERT_GT(t.nx, 1);
    const double first = t.lon.front();
    const double step = (static_cast<double>(t.lon.back()) - first) / (t.nx - 1);
    nctest::TextGrid g;
    g.title = "Fiji across 180, the globe round";
    g.nx = static_cast<int>(std::lround(360.0 / step));
    g.ny = t.ny;
    g.lat = t.lat;
    for (int k = 0; k < g.nx; ++k) g.lon.push_back(static_cast<float>(-180.0 + k * step));
    g.depth.assign(static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny), 3000.0f);
    for (int k = 0; k < g.nx; ++k) {
        double lon = -180.0 + k * step;
        if (lon < first - step / 2) lon += 360.0;
        const long i = std::lround((lon - first) / step);
        if (i < 0 || i >= t.nx) continue;
        for (int j = 0; j < g.ny; ++j)
            g.depth[static_cast<std::size_t>(j * g.nx + k)] = t.depth[static_cast<std::size_t>(j * t.nx + i)];
    }
    nctest::write_nc(g, out, nctest::Layout{true, true, false});
}

struct Drawn {
    std::vector<Event> events;
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // the frame, page units
    std::vector<Event> fills() const {
        std::vector<Event> f;
        for (const Event& e : events)
            if (e.kind == 'F') f.push_back(e);
        return f;
    }
};

class Dateline : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work_ = new qpltest::ScratchDir;
        const fs::path src = TRACK_SOURCE_DIR;
        write_global_grid(src / "tests/fixtures/bathy/fiji.bathy", "globe.nc");
        lon_ = new std::vector<Candidate>(lon_candidates());
        lat_ = new std::vector<Candidate>(lat_candidates());
    }
    static void TearDownTestSuite() {
        delete lat_;
        delete lon_;
        delete work_;
    }

    // The hard copy and the table of the mission over grid, with options.
    static Drawn run(const std::string& grid, const std::string& options, const std::string& name) {
        const fs::path src = TRACK_SOURCE_DIR;
        const std::string cmd = "'" TRACK_BINARY "' -q --year 2025 " + options + " -o " + name + ".eps -o " + name +
                                ".csv '" + (src / "tests/fixtures/sci/fiji_v4.SCI").string() + "' '" + grid +
                                "' > " + name + ".log 2>&1";
        Drawn d;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << qpltest::read_file(name + ".log");
        d.events = parse_eps(qpltest::read_file(name + ".eps"));
        const auto frame = std::find_if(d.events.begin(), d.events.end(), [](const Event& e) { return e.kind == 'F'; });
        if (frame == d.events.end() || frame->pts.empty()) {
            ADD_FAILURE() << "no frame in " << name << ".eps";
            return d;
        }
        d.x1 = d.x2 = frame->pts[0].first;
        d.y1 = d.y2 = frame->pts[0].second;
        for (const auto& [x, y] : frame->pts) {
            d.x1 = std::min(d.x1, x);
            d.x2 = std::max(d.x2, x);
            d.y1 = std::min(d.y1, y);
            d.y2 = std::max(d.y2, y);
        }
        return d;
    }

    static qpltest::ScratchDir* work_;
    static std::vector<Candidate>* lon_;
    static std::vector<Candidate>* lat_;
};
qpltest::ScratchDir* Dateline::work_ = nullptr;
std::vector<Candidate>* Dateline::lon_ = nullptr;
std::vector<Candidate>* Dateline::lat_ = nullptr;

TEST_F(Dateline, FrameLabelsDivesAndShadingOnOneAxisPast180) {
    const fs::path src = TRACK_SOURCE_DIR;
    const std::string text_grid = (src / "tests/fixtures/bathy/fiji.bathy").string();
    const struct {
        const char* what;
        std::string grid;
        const char* options;
    } cases[] = {
        {"text grid written past 180, page by the map's shape", text_grid, ""},
        {"global netCDF grid, page by the map's shape", "globe.nc", ""},
        {"text grid, portrait", text_grid, "--orientation portrait"},
        {"global netCDF grid, portrait", "globe.nc", "--orientation portrait"},
    };
    std::map<std::string, std::vector<Event>> fills_by_options;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "case" + std::to_string(++n);
        const Drawn d = run(c.grid, c.options, name);
        ASSERT_GT(d.x2, d.x1);
        ASSERT_GT(d.y2, d.y1);

        // The table: every dive, its longitudes as the file gives them.
        const auto rows = read_csv(name + ".csv");
        ASSERT_EQ(rows.size(), 40u);
        EXPECT_EQ(rows[20].at("start_lon"), "-179.99577");
        EXPECT_EQ(rows[19].at("start_lon"), "179.98862");
        double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
        for (const auto& r : rows) {
            for (const char* col : {"start_lon", "end_lon"}) {
                const double lon = std::stod(r.at(col));
                ASSERT_TRUE(lon >= -180.0 && lon <= 180.0) << col << " " << lon;
                const double on_axis = lon < 0.0 ? lon + 360.0 : lon;
                west = std::min(west, on_axis);
                east = std::max(east, on_axis);
            }
            for (const char* col : {"start_lat", "end_lat"}) {
                south = std::min(south, std::stod(r.at(col)));
                north = std::max(north, std::stod(r.at(col)));
            }
        }

        // Labels: each named once, in order eastward and northward, on a
        // linear scale.
        const std::vector<Tick> lons = read_ticks(d.events, d.x1, d.y1, true, *lon_);
        const std::vector<Tick> lats = read_ticks(d.events, d.x1, d.y1, false, *lat_);
        ASSERT_GE(lons.size(), 3u);
        ASSERT_GE(lats.size(), 2u);
        std::string said;
        for (const Tick& t : lons) said += "[" + t.text + "] ";
        SCOPED_TRACE("longitude labels " + said);
        for (std::size_t k = 1; k < lons.size(); ++k) {
            EXPECT_GT(lons[k].at, lons[k - 1].at);
            EXPECT_GT(lons[k].value, lons[k - 1].value);
            for (std::size_t j = 0; j < k; ++j) EXPECT_NE(lons[k].text, lons[j].text);
        }
        for (std::size_t k = 1; k < lats.size(); ++k) EXPECT_GT(lats[k].value, lats[k - 1].value);
        EXPECT_TRUE(std::any_of(lons.begin(), lons.end(), [](const Tick& t) { return t.value == 180.0; }))
            << "no label at 180";
        const double sx = (lons.back().at - lons.front().at) / (lons.back().value - lons.front().value);
        const double sy = (lats.back().at - lats.front().at) / (lats.back().value - lats.front().value);
        for (const Tick& t : lons)
            EXPECT_NEAR(t.at, lons.front().at + (t.value - lons.front().value) * sx, 2.0) << t.text;

        // The frame spans the mission and its margins, not the globe.
        const double map_span = (d.x2 - d.x1) / sx;
        EXPECT_GT(map_span, east - west);
        EXPECT_LT(map_span, 1.5 * (east - west));
        EXPECT_GT((d.y2 - d.y1) / sy, north - south);
        EXPECT_LT((d.y2 - d.y1) / sy, 1.5 * (north - south));

        // Every dive inside the frame, none longer than its geodesic length
        // at the map's scale (page units per km along each axis, the
        // larger).
        const double mid = (south + north) / 2.0 * 3.14159265358979 / 180.0;
        const double per_km = std::max(sx / (111.32 * std::cos(mid)), sy / 110.57);
        std::size_t dive = 0;
        for (std::size_t i = 0; i + 1 < d.events.size(); ++i) {
            const Event& a = d.events[i];
            if (a.kind != 'M' || (a.colour != "RGB01" && a.colour != "RGB03")) continue;
            const Event& b = d.events[i + 1];
            ASSERT_EQ(b.kind, 'D');
            ASSERT_LT(dive, rows.size());
            for (const Event* e : {&a, &b}) {
                const auto [x, y] = e->pts[0];
                EXPECT_TRUE(x >= d.x1 && x <= d.x2 && y >= d.y1 && y <= d.y2)
                    << "dive " << dive + 1 << " at " << x << "," << y;
            }
            const double length = std::hypot(b.pts[0].first - a.pts[0].first, b.pts[0].second - a.pts[0].second);
            const double km = std::stod(rows[dive].at("distance_km"));
            EXPECT_LE(length, 1.02 * km * per_km + 3.0) << "dive " << dive + 1;
            ++dive;
        }
        EXPECT_EQ(dive, rows.size()) << "segments drawn";

        // Water is shaded all round the seam (land is the frame's black
        // background): most of a grid of points over the frame lies on a
        // fill of a depth class.
        const auto fills = d.fills();
        int covered = 0, points = 0;
        for (int a = 1; a < 20; ++a) {
            for (int b = 1; b < 20; ++b) {
                const int x = d.x1 + (d.x2 - d.x1) * a / 20, y = d.y1 + (d.y2 - d.y1) * b / 20;
                ++points;
                for (std::size_t f = 1; f < fills.size(); ++f) {
                    if (fills[f].colour.rfind("GRY", 0) != 0) continue;
                    int lx = 1 << 30, hx = -(1 << 30), ly = 1 << 30, hy = -(1 << 30);
                    for (const auto& [px, py] : fills[f].pts) {
                        lx = std::min(lx, px), hx = std::max(hx, px), ly = std::min(ly, py), hy = std::max(hy, py);
                    }
                    if (x >= lx && x <= hx && y >= ly && y <= hy) {
                        ++covered;
                        break;
                    }
                }
            }
        }
        EXPECT_GT(covered, points * 85 / 100) << "points of the frame on water";

        // The global grid read across its seam shades the map as the text
        // grid does, fill for fill.
        const auto [seen, fresh] = fills_by_options.emplace(c.options, fills);
        if (!fresh) {
            const auto& want = seen->second;
            ASSERT_EQ(fills.size(), want.size());
            for (std::size_t f = 0; f < fills.size(); ++f) {
                ASSERT_EQ(fills[f].colour, want[f].colour) << "fill " << f;
                ASSERT_EQ(fills[f].pts.size(), want[f].pts.size()) << "fill " << f;
                for (std::size_t p = 0; p < fills[f].pts.size(); ++p) {
                    EXPECT_NEAR(fills[f].pts[p].first, want[f].pts[p].first, 2) << "fill " << f;
                    EXPECT_NEAR(fills[f].pts[p].second, want[f].pts[p].second, 2) << "fill " << f;
                }
            }
        }
    }
}

// The same mission from a file that writes its longitudes past 180 itself
// (179.98862, then 180.00423): it makes no step across 180, so its
// longitudes are brought into -180..180 as they always were and its map
// spans the globe, the dive across 180 drawn most of the frame's width.
TEST_F(Dateline, FileWritingPast180ItselfKeepsItsMap) {
    const fs::path src = TRACK_SOURCE_DIR;
    std::ifstream in(src / "tests/fixtures/sci/fiji_v4.SCI");
    std::ofstream out("past180.SCI");
    std::string line;
    // Lines 2, 4, 6, ...: the dives' header lines (no profile lines).
    for (int n = 1; std::getline(in, line); ++n) {
        if (n % 2 == 0) {
            for (const std::size_t at : {16u, 45u}) {  // the two longitudes, 11 columns each
                const double lon = std::stod(line.substr(at, 11));
                char field[16];
                std::snprintf(field, sizeof field, "%11.5f", lon < 0.0 ? lon + 360.0 : lon);
                line.replace(at, 11, field);
            }
        }
        out << line << '\n';
    }
    out.close();
    const std::string cmd = "'" TRACK_BINARY "' -q -o past.eps past180.SCI '" +
                            (src / "tests/fixtures/bathy/fiji.bathy").string() + "' > past.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << qpltest::read_file("past.log");
    const std::vector<Event> ev = parse_eps(qpltest::read_file("past.eps"));
    int x1 = 1 << 30, x2 = -(1 << 30), longest = 0;
    for (const Event& e : ev) {
        if (e.kind != 'F' || e.pts.empty()) continue;
        for (const auto& p : e.pts) x1 = std::min(x1, p.first), x2 = std::max(x2, p.first);
        break;
    }
    for (std::size_t i = 0; i + 1 < ev.size(); ++i)
        if (ev[i].kind == 'M' && (ev[i].colour == "RGB01" || ev[i].colour == "RGB03"))
            longest = std::max(longest, std::abs(ev[i + 1].pts[0].first - ev[i].pts[0].first));
    EXPECT_GT(longest, (x2 - x1) / 2);
}

}  // namespace
