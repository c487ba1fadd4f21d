// The drawing calls of a picture file fitted to its drawing, kept with the
// box of their ink: the picture's page or scale is known only at the end,
// from that box, and the calls are then played onto the real surface as
// they would have been drawn there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "qpl/colour.h"
#include "qpl/devices/device.h"
#include "qpl/devices/ink_box.h"
#include "qpl/devices/page.h"

namespace qpl {

class CallRecorder {
public:
    // Nothing kept; the ink is gathered on a page of w x h inches.
    void start(double page_w, double page_h);
    // Drops what is kept.
    void clear();

    // A colour as the plot resolved it; a line width.
    void colour(const PaperColour& c);
    void width(int width);
    // A pen step to a frame point; a line drawn from (x0, y0) to (x1, y1)
    // in page inches has ink within half of them, in x and in y.
    void pen(float xs, float ys, bool draw);
    void line_ink(double x0, double y0, double x1, double y1, double half);
    // A fill of frame points xs, ys (n of each), whose points clamped to
    // the page (x, y pairs) are its ink.
    void fill(std::span<const float> xs, std::span<const float> ys, std::size_t n,
              const std::vector<double>& clamped);
    // A picture, its cells read when it is played; its ink the clip between
    // two page corners.
    void picture(const CellImage& im, PlanePoint<double> c1, PlanePoint<double> c2);

    // The box of the ink kept and its margin (InkBox::fitted).
    InkBox::Box fitted() const { return ink_.fitted(); }

    // Plays the calls kept, in order, onto to: to.colour(PaperColour),
    // to.width(int), to.pen(xs, ys, draw), to.fill(xs, ys) and
    // to.picture(CellImage).
    template <class Player>
    void play(Player& to) const {
        std::size_t at = 0;  // in fill_points_
        for (const Call& c : calls_) {
            switch (c.kind) {
                case Call::Kind::colour:
                    to.colour(PaperColour{0, c.x, c.y, c.z});
                    break;
                case Call::Kind::width:
                    to.width(c.value);
                    break;
                case Call::Kind::pen:
                    to.pen(c.x, c.y, c.draw);
                    break;
                case Call::Kind::fill: {
                    const auto n = static_cast<std::size_t>(c.value);
                    const std::span<const float> points(fill_points_.data() + at, 2 * n);
                    to.fill(points.first(n), points.last(n));
                    at += 2 * n;
                    break;
                }
                case Call::Kind::picture:
                    to.picture(pictures_[static_cast<std::size_t>(c.value)]);
                    break;
            }
        }
    }

private:
    // One drawing call: a colour, a width, a pen step, a fill (its points
    // in fill_points_, all x then all y) or a picture (in pictures_).
    struct Call {
        enum class Kind : std::uint8_t { colour, width, pen, fill, picture };
        Kind kind = Kind::pen;
        bool draw = false;
        int value = 0;                       // width; fill: points; picture: which
        float x = 0.0f, y = 0.0f, z = 0.0f;  // pen: the point; colour: red, green, blue
    };
    std::vector<Call> calls_;
    std::vector<float> fill_points_;
    std::vector<CellImage> pictures_;
    InkBox ink_;  // of the drawing so far
};

}  // namespace qpl
