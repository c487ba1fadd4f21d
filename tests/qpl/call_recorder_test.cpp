// The drawing calls a picture fitted to its drawing keeps: played back in
// the order they came, each with its own values (a fill with its own
// points, however many the fills before it had), and the box of their ink
// from what lies on the page.
#include "qpl/devices/call_recorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes each call played as a line of text.
struct Log {
    std::ostringstream out;
    void colour(const qpl::PaperColour& c) {
        out << "colour " << c.r << ' ' << c.g << ' ' << c.b << '\n';
    }
    void width(int w) { out << "width " << w << '\n'; }
    void pen(float x, float y, bool draw) {
        out << (draw ? "draw " : "move ") << x << ' ' << y << '\n';
    }
    void fill(std::span<const float> xs, std::span<const float> ys) {
        out << "fill";
        for (std::size_t i = 0; i < xs.size(); ++i) out << ' ' << xs[i] << ',' << ys[i];
        out << '\n';
    }
    void picture(const qpl::CellImage& im) {
        out << "picture " << im.columns << 'x' << im.rows << '\n';
    }
};

void record_fill(qpl::CallRecorder& r, const std::vector<float>& xs, const std::vector<float>& ys) {
    std::vector<double> clamped;
    for (std::size_t i = 0; i < xs.size(); ++i) clamped.insert(clamped.end(), {1.0, 1.0});
    r.fill(xs, ys, xs.size(), clamped);
}

TEST(CallRecorder, PlaysTheCallsInTheOrderTheyCame) {
    qpl::CallRecorder r;
    r.start(8.0, 10.0);
    r.pen(1.0f, 2.0f, false);
    r.colour({7, 0.25f, 0.5f, 1.0f});
    r.pen(3.0f, 4.0f, true);
    record_fill(r, {1, 2, 3}, {4, 5, 6});
    r.width(20);
    // More points given than the fill takes: only its n are kept.
    std::vector<double> clamped(8, 1.0);
    const std::vector<float> xs{10, 11, 12, 13, 99}, ys{14, 15, 16, 17};
    r.fill(xs, ys, 4, clamped);
    qpl::CellImage im;
    im.columns = 3;
    im.rows = 2;
    r.picture(im, {0.0, 0.0}, {1.0, 1.0});
    record_fill(r, {7, 8, 9}, {0, 0.5, 1});
    Log log;
    r.play(log);
    EXPECT_EQ(log.out.str(),
              "move 1 2\ncolour 0.25 0.5 1\ndraw 3 4\nfill 1,4 2,5 3,6\nwidth 20\n"
              "fill 10,14 11,15 12,16 13,17\npicture 3x2\nfill 7,0 8,0.5 9,1\n");

    // Played again, the same; cleared, nothing.
    Log again;
    r.play(again);
    EXPECT_EQ(again.out.str(), log.out.str());
    r.clear();
    Log none;
    r.play(none);
    EXPECT_EQ(none.out.str(), "");
}

TEST(CallRecorder, TheInkIsWhatShowsOnThePage) {
    qpl::CallRecorder r;
    r.start(8.0, 10.0);
    // Nothing with an area drawn: the whole page.
    r.pen(1.0f, 1.0f, false);
    EXPECT_EQ(r.fitted().x1, 8.0);
    EXPECT_EQ(r.fitted().y1, 10.0);

    // A line of half width 0.5 from (2, 3) to (4, 3), a fill at (1, 1)
    // and a picture's clip from (6, 9) to a corner off the page, which
    // shows nothing and adds nothing.
    r.line_ink(2.0, 3.0, 4.0, 3.0, 0.5);
    const std::vector<float> three{0, 0, 0};
    r.fill(three, three, 3, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
    r.picture({}, {6.0, 9.0}, {9.0, 8.5});
    // The box (1, 1) to (6, 9), and 2 % of its larger side around it.
    const qpl::InkBox::Box b = r.fitted();
    EXPECT_DOUBLE_EQ(b.x0, 1.0 - 0.16);
    EXPECT_DOUBLE_EQ(b.y0, 1.0 - 0.16);
    EXPECT_DOUBLE_EQ(b.x1, 6.0 + 0.16);
    EXPECT_DOUBLE_EQ(b.y1, 9.0 + 0.16);

    // A new plot starts with no ink.
    r.start(10.0, 8.0);
    EXPECT_EQ(r.fitted().x1, 10.0);
    EXPECT_EQ(r.fitted().y1, 8.0);
}

}  // namespace
