// The glider's own data drawn over the map (each on the plot context it
// is given): the scale arrow with its legend,
// the current arrows, the track coloured by day and the dive labels.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qpl/frame/mapframe.h"
#include "qpl/plot.h"
#include "track/model/dives.h"
#include "track/map/us2in.h"

namespace track {

// The colour table the map is drawn with (qpl::defcol), and the colour
// of its current arrows. The track takes colours 1 and 3 of it.
inline constexpr int kMapColours = 6;
inline constexpr int kVectorColour = 5;

// What the operator chose for one drawing.
struct Selection {
    int first = 1, last = 1;  // dive range, 1-based
    float inches_per_cms = 0.0f;  // the vector scale
    int skip = 0;             // never negative
    int per_label = 0;        // vectors per dive label
};

// A dive's segment of the track as draw_track draws it: in colour 1 or 3
// (the colour changes with the day), from the start position to the end.
struct TrackSegment {
    int dive;
    int colour;
    PagePoint start, end;
};

// A dive's current arrow as draw_vectors places it: the base at the
// midpoint of its two positions, the tip inches_per_cms per cm/s of the
// current further; kept is false for an arrow that p_vect leaves out.
struct VectorArrow {
    int dive;
    PagePoint base, tip;
    bool kept;
};

// The segments draw_track draws, in its order: one per dive of the range
// with both positions.
std::vector<TrackSegment> track_segments(const DiveTable& dives, std::span<const int> day,
                                         const Selection& sel, const qpl::MapFrame& frame,
                                         const MapLimits& limits);
// The arrows draw_vectors hands to p_vect, in its order: every (skip + 1)-th
// dive from the first with both positions and a usable velocity.
std::vector<VectorArrow> vector_arrows(const DiveTable& dives, const Selection& sel,
                                       const qpl::MapFrame& frame, const MapLimits& limits);

// The tail, tip and legend of the 25 cm/s arrow above the map.
void draw_scale_arrow(qpl::Plot& plot, const qpl::MapFrame& frame, float inches_per_cms);
// One arrow per (skip + 1)-th dive with a usable velocity.
void draw_vectors(qpl::Plot& plot, const DiveTable& dives, const Selection& sel, const qpl::MapFrame& frame,
                  const MapLimits& limits);
// One segment per drawable dive, colours 1 and 3 alternating with the day.
void draw_track(qpl::Plot& plot, const DiveTable& dives, std::span<const int> day, const Selection& sel,
                const qpl::MapFrame& frame, const MapLimits& limits);
// Dive numbers at the tips of every label step's arrow.
void draw_labels(qpl::Plot& plot, const DiveTable& dives, const Selection& sel, const qpl::MapFrame& frame,
                 const MapLimits& limits);

// Where a dive label starts: at the tip when the arrow points right,
// otherwise ending at the tip (text is the label's first n characters,
// measured in plot's font).
PagePoint label_origin(qpl::Plot& plot, PagePoint base, PagePoint tip, std::string_view text);

// The 8-character label of a dive: its number right-aligned in 3 columns
// ("***" above 999) and 5 blanks.
std::string label_text(int dive);

// Number of dives the label loop visits (0 when the step is not positive
// and the range holds more than one dive).
int label_visits(int first, int last, int step);

}  // namespace track
