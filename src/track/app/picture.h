// One picture of a mission: its plan (which dives with which numbers, the
// map's extent, page and frame, the grid window that shades it) and the
// steps every driver shares: the range checked, the map placed, the map
// drawn, the run's files written, the window's command loop.
#pragma once

#include <functional>
#include <optional>

#include "miscli/error.h"
#include "qpl/devices/page.h"
#include "qpl/plot.h"
#include "track/app/mission.h"
#include "track/app/request.h"
#include "track/map/map_prep.h"
#include "track/map/overlay.h"
#include "track/model/grid.h"
#include "track/report/dive_rows.h"

namespace track {

// What one picture of a mission draws, and where.
struct Plan {
    Selection sel;                 // the dives drawn and the three plotting numbers
    qpl::Orientation orient = qpl::Orientation::portrait;
    PreparedMap map{};             // the limits, the frame, the grid's window
    const BathyGrid* grid = nullptr;  // the storage map.window lies in
    bool annotate = false;         // a title line and a ring at the newest position
};

// The operator gives the vector scale in inches per m/s; the map draws
// currents in cm/s.
inline float per_cms(float inches_per_ms) { return 0.01f * inches_per_ms; }

// A negative skip is 0; any skip past the table behaves alike (only the
// first dive), so it is kept from overflowing the loop steps.
int skip_of(int answer);

// Lowers a last dive beyond the table's count; returns nothing for a
// range that can be drawn, else the refusal.
std::optional<miscli::Error> check_range(const DiveTable& dives, Selection& sel);

// The map of dives first..last sized on the page for the currents as read
// (orient chosen when it has no value yet), without its grid.
MapPlacement place(const Mission& m, int first, int last, float inches_per_cms,
                   std::optional<qpl::Orientation>& orient);

// The plan of sel drawn on the map sized for dives first..last (sel's own
// range, or a wider extent; orient chosen when it has no value yet), its
// bathymetry the window that read_window reads into grid for the map's
// limits.
Plan plan_picture(const Mission& m, const Selection& sel, int first, int last, std::optional<qpl::Orientation>& orient,
                  bool annotate, const BathyGrid& grid,
                  const std::function<BathyWindow(const MapLimits& limits)>& read_window);

// The picture on the device of the open plot: shading, frame, caption,
// scale arrow, vectors, track, dive labels and the route, in this order.
void draw_map(qpl::Plot& plot, const Mission& m, const Plan& p);

// The title --annotate draws: "MISSION: dives F-L, newest dive N ended
// 2025-08-01 22:58 UTC" and, with a route, "; next: " and the target's
// line without its pace (next_target_text) for the newest dive's row (one
// with its progress).
std::string annotation_title(const Mission& m, const Selection& sel, const DiveRow* newest);

// What --annotate draws over the map: its title and a ring at the newest
// dive's end.
void annotate_map(qpl::Plot& plot, const Mission& m, const Plan& p);

// Every output of the request from the one reading of the mission and the
// grid, each by the writer of its format: each file is complete before any
// replaces its old one. The output for standard output is written whole to
// a scratch file first and sent after the others are in place, so that a
// failure sends nothing.
void write_outputs(qpl::Plot& plot, const Mission& m, const Plan& p, const Request& r);

// The dive range (asked again until it can be drawn, each refusal one
// line) and the three plotting numbers, asked at the console.
Selection ask_selection(const Mission& m);

// The drawing passes in the window and the command loop: H writes the
// hard copy and ends, S smooths the currents and draws again, R asks to
// restart (returns true), any other key ends.
bool show(qpl::Plot& plot, Mission& m, const Plan& p);

}  // namespace track
