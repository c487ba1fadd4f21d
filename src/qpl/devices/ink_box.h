// The box of what a picture file has drawn (its ink), gathered while
// drawing, for a picture of the drawing rather than the page: lines count
// with half their width around them, fills and pictures with their
// corners; only what lies on the page counts, as nothing off it shows.
#pragma once

#include <cmath>
#include <limits>

namespace qpl {

// The margin around a fitted drawing, of its larger side.
inline constexpr double kFitMargin = 0.02;

class InkBox {
public:
    // Page inches, y upward.
    struct Box {
        double x0, y0, x1, y1;
    };

    explicit InkBox(double page_w = 0.0, double page_h = 0.0) : page_w_(page_w), page_h_(page_h) {}

    // Widens the box by the point (x, y), r around it, kept on the page.
    void add(double x, double y, double r) {
        const double x0 = std::fmax(x - r, 0.0), x1 = std::fmin(x + r, page_w_);
        const double y0 = std::fmax(y - r, 0.0), y1 = std::fmin(y + r, page_h_);
        if (!(x0 <= x1 && y0 <= y1)) return;  // off the page, or not a number
        box_.x0 = std::fmin(box_.x0, x0);
        box_.y0 = std::fmin(box_.y0, y0);
        box_.x1 = std::fmax(box_.x1, x1);
        box_.y1 = std::fmax(box_.y1, y1);
    }

    // The box and its margin; the whole page when nothing with an area was
    // drawn.
    Box fitted() const {
        const double w = box_.x1 - box_.x0, h = box_.y1 - box_.y0;
        if (!(w > 0.0 && h > 0.0)) return {0.0, 0.0, page_w_, page_h_};
        const double m = kFitMargin * std::fmax(w, h);
        return {box_.x0 - m, box_.y0 - m, box_.x1 + m, box_.y1 + m};
    }

private:
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    double page_w_, page_h_;
    Box box_{kInf, kInf, -kInf, -kInf};
};

}  // namespace qpl
