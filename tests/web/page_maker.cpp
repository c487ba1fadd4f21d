// Test support for the browser tests: makes the web page of a mission the
// way a run of the program draws its map (the same drawing calls in the
// same order, into the SVG page kept in memory), with a per-dive table
// made here from the dive table, since the browser tests need a page
// before the program writes one itself.
//
// usage: page_maker OUT.html SCIFILE BATHYFILE FIRST LAST [YEAR]
// YEAR: the year of the first dive, which gives the dives their times in
// UTC; without it the page knows days of the year only.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "miscli/error.h"
#include "miscli/strutil.h"
#include "qpl/colour.h"
#include "qpl/font/text.h"
#include "qpl/frame/mapframe.h"
#include "qpl/pen.h"
#include "qpl/plot.h"
#include "track/export/html_page.h"
#include "track/map/map_prep.h"
#include "track/map/overlay.h"
#include "track/map/shading.h"
#include "track/model/current_kind.h"
#include "track/model/gapfill.h"
#include "track/model/geo.h"
#include "track/model/map_limits.h"
#include "track/sources/bathy_source.h"
#include "track/sources/science_source.h"

namespace {

using namespace track;

constexpr float kInchesPerCms = 0.02f;  // 2 inches per m/s, the program's default
constexpr int kPerLabel = 5;
constexpr std::array<float, 3> kLevels{0.0f, 200.0f, 1500.0f};

struct Mission {
    DiveTable dives;
    std::array<int, MXPR> day{};
    CurrentKinds kinds{};
    char orient = '\0';
    PreparedMap map;
    BathyGrid grid;
};

bool drawable(const DiveTable& t, std::size_t k) {
    return pos_present(t.lon1[k], t.lat1[k]) && pos_present(t.lon2[k], t.lat2[k]);
}

// The map as the program draws it (driver.cpp, draw_map).
std::string draw(Mission& m, const Selection& sel) {
    const auto& f = m.map.frame;
    const auto& l = m.map.limits;
    qpl::plopen_svg_memory("page", m.orient);
    qpl::defcol(6);
    qpl::linwid(15);
    pix_cnt(m.grid, m.map.window, kLevels, f, l);
    qpl::color(0);
    qpl::map_axes(l.lonmin, l.lonmax, l.latmin, l.latmax, f.x1in, f.x2in, f.y1in, f.y2in);
    qpl::letter(f.x1in + 0.1f, f.y2in + 0.2f, 0.12f, 0.0f, miscli::fixlen("    0  200 1500", 80));
    draw_scale_arrow(f, sel.inches_per_cms);
    qpl::color(5);
    qpl::linwid(10);
    draw_vectors(m.dives, sel, f, l);
    qpl::linwid(20);
    qpl::color(1);
    draw_track(m.dives, m.day, sel, f, l);
    qpl::color(0);
    qpl::linwid(15);
    draw_labels(m.dives, sel, f, l);
    return qpl::plclose_svg_memory();
}

double haversine_km(double lat1, double lon1, double lat2, double lon2) {
    const double r = M_PI / 180.0;
    const double a = std::pow(std::sin((lat2 - lat1) * r / 2), 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
    return 2.0 * 6371.0 * std::asin(std::sqrt(a));
}

// The per-dive rows of the range, as far as the page shows them.
std::vector<DiveRow> rows_of(const Mission& m, const Selection& sel, std::optional<int> year) {
    const DiveTable& t = m.dives;
    const auto& f = m.map.frame;
    const auto& l = m.map.limits;
    std::vector<DiveRow> rows;
    int colour = 1;
    int current_day = m.day[static_cast<std::size_t>(sel.first - 1)];
    // Seconds of 1 January of the year, 1970 to 2099.
    double jan1 = 0.0;
    if (year) {
        for (int y = 1970; y < *year; ++y) jan1 += ((y % 4 == 0) ? 366 : 365) * 86400.0;
    }
    for (int d = sel.first; d <= sel.last; ++d) {
        const auto k = static_cast<std::size_t>(d - 1);
        DiveRow r;
        r.dive = d;
        if (t.t1[k] > 0.0f) r.start_day = t.t1[k];
        if (t.t2[k] > 0.0f) r.end_day = t.t2[k];
        if (year && r.start_day) r.start_time = jan1 + (*r.start_day - 1.0) * 86400.0;
        if (year && r.end_day) r.end_time = jan1 + (*r.end_day - 1.0) * 86400.0;
        if (pos_present(t.lon1[k], t.lat1[k])) r.start_lat = t.lat1[k], r.start_lon = t.lon1[k];
        if (pos_present(t.lon2[k], t.lat2[k])) r.end_lat = t.lat2[k], r.end_lon = t.lon2[k];
        if (r.start_lat && r.end_lat) {
            r.distance_km = haversine_km(*r.start_lat, *r.start_lon, *r.end_lat, *r.end_lon);
            if (r.start_day && r.end_day && *r.end_day > *r.start_day)
                r.speed_over_ground_cm_s = *r.distance_km * 1.0e5 / ((*r.end_day - *r.start_day) * 86400.0);
        }
        r.flag = t.flag[k];
        r.current = m.kinds[k];
        if (usable_velocity(t.flag[k], t.u[k], t.v[k])) {
            r.current_east_cm_s = t.u[k];
            r.current_north_cm_s = t.v[k];
            r.current_speed_cm_s = std::hypot(static_cast<double>(t.u[k]), static_cast<double>(t.v[k]));
            double towards = std::atan2(static_cast<double>(t.u[k]), static_cast<double>(t.v[k])) * 180.0 / M_PI;
            r.current_towards_deg = towards < 0.0 ? towards + 360.0 : towards;
        }
        if (drawable(t, k)) {
            if (m.day[k] != current_day) {
                colour = 4 - colour;
                current_day = m.day[k];
            }
            r.segment_drawn = true;
            r.segment_colour = colour;
            r.segment_start = us2in(t.lon1[k], t.lat1[k], f, l);
            r.segment_end = us2in(t.lon2[k], t.lat2[k], f, l);
            if ((d - sel.first) % (sel.skip + 1) == 0 && r.current_speed_cm_s) {
                r.arrow_drawn = true;
                r.arrow_base = us2in((t.lon1[k] + t.lon2[k]) / 2.0f, (t.lat1[k] + t.lat2[k]) / 2.0f, f, l);
                r.arrow_tip = {r.arrow_base.x + sel.inches_per_cms * t.u[k],
                               r.arrow_base.y + sel.inches_per_cms * t.v[k]};
            }
        }
        rows.push_back(r);
    }
    return rows;
}

int make(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: page_maker OUT.html SCIFILE BATHYFILE FIRST LAST [YEAR]\n");
        return 2;
    }
    auto m = std::make_unique<Mission>();
    if (read_science(argv[2], m->dives)) return 1;
    const Selection sel{std::atoi(argv[4]), std::atoi(argv[5]), kInchesPerCms, 0, kPerLabel};
    std::optional<int> year;
    if (argc > 6) year = std::atoi(argv[6]);

    // As the program prepares a map: the kinds of current, the gaps
    // closed, longitudes in -180..180, the days, the map placed and the
    // grid read under it.
    for (int i = 0; i < stored_dives(m->dives); ++i) {
        const auto k = static_cast<std::size_t>(i);
        m->kinds[k] = usable_velocity(m->dives.flag[k], m->dives.u[k], m->dives.v[k]) ? CurrentKind::measured
                                                                                     : CurrentKind::none;
    }
    fill(m->dives.u, m->dives.v, m->dives.flag, m->dives.ndive);
    for (int i = 0; i < stored_dives(m->dives); ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (m->kinds[k] == CurrentKind::none && usable_velocity(m->dives.flag[k], m->dives.u[k], m->dives.v[k]))
            m->kinds[k] = CurrentKind::filled;
    }
    normalize_longitudes(m->dives);
    for (int i = 0; i < stored_dives(m->dives); ++i) {
        const float t = std::clamp(m->dives.t1[static_cast<std::size_t>(i)], -1.0e9f, 1.0e9f);
        m->day[static_cast<std::size_t>(i)] = static_cast<int>(t);
    }
    const auto limits = data_limits(m->dives, sel.first, sel.last);
    if (!limits) return 1;
    const MapPlacement placed = place_map(m->dives, sel.first, sel.last, kInchesPerCms, *limits, m->orient);
    m->map.limits = placed.limits;
    m->map.frame = placed.frame;
    m->map.window = read_bathy(argv[3], placed.limits, m->grid);

    const std::vector<DiveRow> rows = rows_of(*m, sel, year);
    HtmlPage page;
    std::string mission = argv[2];
    const std::size_t slash = mission.rfind('/');
    page.mission = slash == std::string::npos ? mission : mission.substr(slash + 1);
    page.first_dive = sel.first;
    page.last_dive = sel.last;
    page.svg = draw(*m, sel);
    page.geometry = html_geometry(m->orient);
    page.rows = rows;
    write_html_page(argv[1], page);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return make(argc, argv);
    } catch (const miscli::Error& e) {
        std::fprintf(stderr, "%s\n", e.line().c_str());
        return 1;
    }
}
