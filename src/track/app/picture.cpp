/*
 * Turns a selection of dives into one picture and sends it to the window or to files. plan_picture
 * places the map first, then has the grid window read for the limits that came out, and the
 * finished Plan is only read from then on. show and write_outputs both draw through draw_map, with
 * the annotation as a separate step. A selection should pass check_range before it is planned,
 * since place throws when the range gives no limits. Only show changes the mission, when the
 * operator asks for smoothing.
 */
#include "track/app/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "miscli/atomic_file.h"
#include "miscli/conout.h"
#include "miscli/freeform.h"
#include "miscli/scratch_folder.h"
#include "miscli/strutil.h"
#include "qpl/font/text.h"
#include "qpl/frame/mapframe.h"
#include "track/app/output_formats.h"
#include "track/app/output_name.h"
#include "track/map/annotation.h"
#include "track/map/shading.h"
#include "track/map/targets_layer.h"
#include "track/model/map_limits.h"
#include "track/report/dive_rows.h"

namespace track {

namespace {

void prompt(std::string_view text) { (miscli::ConLine() << text).put(); }

// Shared by the shading, the caption and the output writers, so that the numbers printed over the
// map are the ones it is shaded with.
constexpr std::array<float, 3> kLevels{0.0f, 200.0f, 1500.0f};

// The caption: the shading levels right-aligned in 5 columns each.
std::string caption_text(std::span<const float> levels) {
    std::string text;
    for (float level : levels) {
        // 0, 200 and 1500 get 4, 2 and 1 spaces in front, 15 characters in all. The size test
        // keeps the unsigned subtraction from wrapping for a number wider than 5.
        const std::string num = std::to_string(std::lround(level));
        text += std::string(num.size() < 5 ? 5 - num.size() : 0, ' ') + num;
    }
    return miscli::fixlen(text, 80);
}

// The pilot's route over the map, the target steered for after the last
// drawn dive emphasised (the switching needs the fixes alone).
void draw_route(qpl::Plot& plot, const Mission& m, const Plan& p) {
    const std::vector<DiveRow> rows =
        dive_rows(m.dives, m.day, m.kinds, p.sel, p.map.frame, p.map.limits, std::nullopt, m.file_flag);
    const std::vector<TargetProgress> progress = target_progress(*m.route, rows);
    // Without any progress entry the route's own first target is the one emphasised.
    const std::size_t active = progress.empty() ? m.route->first : progress.back().target;
    draw_targets(plot, *m.route, active, p.map.frame, p.map.limits);
}

// The per-dive numbers of the drawn dives: made on the first call into
// rows, and kept there for the next.
std::span<const DiveRow> drawn_rows(const Mission& m, const Plan& p, std::optional<std::vector<DiveRow>>& rows) {
    // Tests whether the rows were made, not whether there are any, so an empty result is kept too.
    // The span returned points into rows, which must outlive it and stay unchanged.
    if (!rows) {
        rows = dive_rows(m.dives, m.day, m.kinds, p.sel, p.map.frame, p.map.limits, m.year, m.file_flag);
        if (m.route) add_progress(*rows, *m.route);
    }
    return *rows;
}

// One drawing pass on a device of the given kind. Returns false when no
// hard-copy file could be named.
bool draw_pass(qpl::Plot& plot, const Mission& m, const Plan& p, qpl::DeviceKind device) {
    if (!plot.plopen(device, p.orient)) return false;
    draw_map(plot, m, p);
    if (p.annotate) annotate_map(plot, m, p);
    return true;
}

// Asks for the first and last dive until the range is one that can be
// drawn; a range that cannot be drawn is refused with one line and asked
// again.
void ask_range(const Mission& m, Selection& sel) {
    auto& in = miscli::console_in();
    for (;;) {
        (miscli::ConLine() << "Of" << m.dives.ndive << " give first,last dive to plot from " << m.sci.shown).put();
        sel.first = in.read_int("the first dive (an integer)");
        sel.last = in.read_int("the last dive (an integer)");
        // Both numbers belong to one answer, so the read is ended only after the second.
        in.end_read();
        const auto refusal = check_range(m.dives, sel);
        if (!refusal) return;
        miscli::put_line(refusal->line());  // answered at the console: asked again there
    }
}

}  // namespace

int skip_of(int answer) { return std::clamp(answer, 0, MXPR); }

std::optional<miscli::Error> check_range(const DiveTable& dives, Selection& sel) {
    using miscli::Failure;
    // Lowered before the tests so that they see the real last dive: with 120 dives, 5 to 999
    // becomes 5 to 120, while 130 to 200 becomes 130 to 120 and is refused with 120 in the
    // message. sel keeps the lowered value even when the range is refused.
    if (sel.last > dives.ndive) sel.last = dives.ndive;
    if (sel.first < 1) return miscli::Error(Failure::range_first_below_one, {});
    if (sel.first > sel.last) return miscli::Error(Failure::range_first_after_last, {}, std::to_string(sel.last));
    if (!range_has_position(dives, sel.first, sel.last))
        return miscli::Error(Failure::range_without_position, std::to_string(sel.first), std::to_string(sel.last));
    return std::nullopt;
}

MapPlacement place(const Mission& m, int first, int last, float inches_per_cms,
                   std::optional<qpl::Orientation>& orient) {
    const DiveTable& dives = m.sizing();
    const auto limits = data_limits(dives, first, last, m.axis);
    if (!limits) {  // only ranges with a position are accepted
        throw miscli::Error(miscli::Failure::dives_without_position, std::to_string(first), std::to_string(last));
    }
    return place_map(dives, first, last, inches_per_cms, *limits, orient);
}

Plan plan_picture(const Mission& m, const Selection& sel, int first, int last, std::optional<qpl::Orientation>& orient,
                  bool annotate, const BathyGrid& grid,
                  const std::function<BathyWindow(const MapLimits& limits)>& read_window) {
    // Must come first: it gives orient a value when the caller left it empty, and orient is
    // dereferenced below. The caller's variable keeps that choice for later pictures.
    const MapPlacement placed = place(m, first, last, sel.inches_per_cms, orient);
    Plan p;
    p.sel = sel;
    p.orient = *orient;
    p.annotate = annotate;
    p.map.limits = placed.limits;
    p.map.frame = placed.frame;
    p.map.window = read_window(placed.limits);
    // Only the address is kept, so the caller's grid must outlive the plan.
    p.grid = &grid;
    return p;
}

void draw_map(qpl::Plot& plot, const Mission& m, const Plan& p) {
    const auto& f = p.map.frame;
    const auto& lim = p.map.limits;
    plot.defcol(kMapColours);
    plot.linwid(15);
    pix_cnt(plot, *p.grid, p.map.window, kLevels, f, lim);
    // Colour and line width stay set until changed, so this one selection serves the axes, the
    // caption and the scale arrow.
    plot.color(0);
    qpl::map_axes(plot, lim.lonmin, lim.lonmax, lim.latmin, lim.latmax, f.x1in, f.x2in, f.y1in, f.y2in,
                  lim.axis.continued ? qpl::LonNames::on_globe : qpl::LonNames::as_degrees);
    qpl::letter(plot, f.x1in + 0.1f, f.y2in + 0.2f, 0.12f, 0.0f, caption_text(kLevels));
    // The scale arrow keeps the black selected before the frame.
    draw_scale_arrow(plot, f, p.sel.inches_per_cms);
    plot.color(kVectorColour);
    plot.linwid(10);
    draw_vectors(plot, m.dives, p.sel, f, lim);
    plot.linwid(20);
    plot.color(1);
    // Drawn after the vectors so that the track lies over them, and before the labels, which lie
    // over both.
    draw_track(plot, m.dives, m.day, p.sel, f, lim);
    plot.color(0);
    plot.linwid(15);
    draw_labels(plot, m.dives, p.sel, f, lim);
    if (m.route) draw_route(plot, m, p);
}

std::string annotation_title(const Mission& m, const Selection& sel, const DiveRow* newest) {
    std::string title = m.name() + ": dives " + std::to_string(sel.first) + "-" + std::to_string(sel.last);
    if (!newest) return title;
    title += ", newest dive " + std::to_string(newest->dive);
    if (const std::string ended = ended_text(*newest); !ended.empty()) title += " ended " + ended;
    if (const std::string next = next_target_text(*newest, false); !next.empty()) title += "; next: " + next;
    return title;
}

void annotate_map(qpl::Plot& plot, const Mission& m, const Plan& p) {
    std::vector<DiveRow> rows =
        dive_rows(m.dives, m.day, m.kinds, p.sel, p.map.frame, p.map.limits, m.year, m.file_flag);
    if (m.route) add_progress(rows, *m.route);
    // Points into rows, so it is taken after add_progress has filled them in, and rows must stay
    // untouched until the ring is drawn.
    const DiveRow* newest = newest_drawn(rows);
    draw_annotation(plot, p.map.frame, p.orient, annotation_title(m, p.sel, newest),
                    newest ? &newest->segment_end : nullptr);
}

void write_outputs(qpl::Plot& plot, const Mission& m, const Plan& p, const Request& r) {
    miscli::CommitGroup together;
    // The folder is made only when an output is "-". It is held out here, not in the loop, because
    // the file in it is sent at the very end.
    std::optional<miscli::ScratchFolder> scratch;
    std::string to_stdout;
    std::optional<std::vector<DiveRow>> rows;
    // The callbacks capture this function's locals by reference, so a writer may call them only
    // while its write runs. An empty last function tells the writers that no annotation is wanted.
    const OutputSource src{plot,
                           r,
                           p.orient,
                           m.name(),
                           p.sel.first,
                           p.sel.last,
                           [&] { draw_map(plot, m, p); },
                           [&] { return drawn_rows(m, p, rows); },
                           p.map.frame,
                           kLevels,
                           m.route ? &*m.route : nullptr,
                           p.annotate ? std::function<void()>([&] { annotate_map(plot, m, p); })
                                      : std::function<void()>()};
    for (const std::string& pattern : r.outputs) {
        if (pattern == "-") {
            scratch.emplace();
            // With stdout_format ".png" the file is "out.png", so its writer is found by extension
            // just as for a named output.
            to_stdout = scratch->file("out" + r.stdout_format);
            output_format(to_stdout).write(src, to_stdout);
            continue;
        }
        // A range of dives is named by its last one: "dv%04d.webp" for dives 3 to 42 gives
        // "dv0042.webp".
        const std::string path = output_name(pattern, p.sel.last);
        output_format(path).write(src, path);
    }
    together.publish();
    if (!to_stdout.empty()) miscli::send_file(to_stdout, STDOUT_FILENO, "standard output");
}

Selection ask_selection(const Mission& m) {
    Selection sel;
    ask_range(m, sel);
    auto& in = miscli::console_in();
    prompt("Give inches per m/s for velocity scale ");
    // An answer of 2 inches per m/s is stored as 0.02 inches per cm/s.
    sel.inches_per_cms = per_cms(in.read_real("inches per m/s (a number)"));
    in.end_read();
    prompt("Give number of vectors to skip between plots ");
    sel.skip = skip_of(in.read_int("the number of vectors to skip (an integer)"));
    in.end_read();
    prompt("Give number of velocity vectors per dive label ");
    sel.per_label = in.read_int("the number of vectors per label (an integer)");
    in.end_read();
    return sel;
}

bool show(qpl::Plot& plot, Mission& m, const Plan& p) {
    qpl::DeviceKind device = qpl::DeviceKind::screen;
    for (;;) {  // hard copy and smooth re-enter here
        if (!draw_pass(plot, m, p, device)) {
            device = qpl::DeviceKind::screen;  // no free name: show the map again
            continue;
        }
        // A hard copy is closed and ends the loop without asking for a key.
        if (device != qpl::DeviceKind::screen) {
            plot.plclose();
            return false;
        }
        // The operator's key, read here once: H, S, R, anything else quits.
        const char key = miscli::ucase(plot.getchar("(H)ardcopy, (S)mooth, (R)estart or (Q)uit", 'Q'));
        // Closed before the key is acted on, since the next pass opens its device anew.
        plot.plclosnow();
        if (key == 'H') {
            device = qpl::DeviceKind::hard_copy;
        } else if (key == 'S') {
            // Changes the mission itself, so a hard copy asked for afterwards shows the smoothed
            // currents too. The plan is not made again, so the map keeps its limits and frame.
            smooth_currents(m);
            device = qpl::DeviceKind::screen;
        } else if (key == 'R') {
            return true;
        } else {
            return false;
        }
    }
}

}  // namespace track
