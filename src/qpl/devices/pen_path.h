// The pen of the devices that draw lines (the hard copy, the picture files
// and the window), kept once: where the pen is, where the output's current
// point is, and each line cut to the box of coordinates the device can
// take. A device turns a pen call into its own coordinates (paper units,
// page inches, pixels), asks step() what to put out, and puts out exactly
// that: a move, a line, or a move and the line that starts there.
#pragma once

namespace qpl {

struct Segment {
    double x0, y0, x1, y1;
};

// What one pen call puts out: a move to (x0, y0) when move is set, then a
// line to (x1, y1) when line is set.
struct PenStep {
    bool move = false;
    bool line = false;
    Segment at{};
};

class PenPath {
public:
    // When a move goes out.
    enum class Moves {
        each,          // every move to a point inside the box (the hard copy's M lines)
        before_lines,  // only before a line that does not go on from the output's point
    };
    // When a line goes on from the output's current point without a move.
    enum class GoOn {
        // While the output is at the pen: after a move that went out, or a
        // line whose end was not cut. A move that did not go out, and a cut
        // end, leave the next line to move first.
        from_pen,
        // Whenever the line (as cut) starts where the last line ended, cut
        // or not, whatever moves came between; until lift().
        from_line_end,
    };
    struct Rules {
        double limit;  // lines are cut to |x| <= limit, |y| <= limit
        Moves moves;
        GoOn go_on;
    };

    explicit PenPath(Rules rules) : rules_(rules) {}

    // A new plot: the pen at (x, y), and the output's current point there
    // too when output_there, else nowhere yet.
    void reset(double x, double y, bool output_there);
    // Moves (draw false) or draws the pen to (x, y). A point that is not a
    // number puts out nothing and leaves the pen nowhere: nothing is drawn
    // from it, the next call is a move whatever it asks. Only a line's
    // visible part goes out; ends inside the box stay exact.
    PenStep step(double x, double y, bool draw);
    // The output has no current point any more (its path was stroked):
    // the next line starts with a move.
    void lift() { output_known_ = false; }

private:
    bool inside(double x, double y) const;

    Rules rules_;
    double pen_x_ = 0.0, pen_y_ = 0.0;
    bool pen_known_ = true;
    double output_x_ = 0.0, output_y_ = 0.0;
    bool output_known_ = false;
};

}  // namespace qpl
