// The picture-file devices: PDF, SVG and PNG drawn with cairo from the same
// drawing calls as the hard copy, and drawn the way the hard copy is: the
// page upright (portrait 8 x 10 inches, landscape 10 x 8) on white, every
// pen segment stroked on its own with butt ends, fills without an outline
// and clamped to the page, colours to two decimals. Fills are not
// antialiased, so the shading shows no seams between cells; a run of
// rectangle fills of one colour (the shading's cells) goes out as one area.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "miscli/atomic_file.h"
#include "qpl/colour.h"
#include "qpl/devices/clip.h"
#include "qpl/devices/png_writer.h"
#include "qpl/devices/registry.h"

namespace qpl {

namespace {

enum class Format { pdf, svg, png };

// Pen segments are cut at this many inches from the page's origin, far
// outside the page and well inside cairo's fixed-point range.
constexpr double kPenLimitInches = 1000.0;
// Bytes collected before one write: cairo hands vector output over in
// small pieces.
constexpr std::size_t kChunk = std::size_t{1} << 16;
// Rectangle fills gathered at most before they are drawn.
constexpr std::size_t kBatch = 16384;

class CairoFile final : public Device {
public:
    explicit CairoFile(Format format) : format_(format) {}
    ~CairoFile() override { release(); }

    bool open(const PlotTarget& target) override {
        finish_quietly();
        file_ = std::make_unique<miscli::AtomicFile>(target.path);
        landscape_ = target.orient == 'X';
        page_w_ = landscape_ ? 10.0 : 8.0;
        page_h_ = landscape_ ? 8.0 : 10.0;
        double scale = 72.0;  // points per inch
        double ox = 0.0, oy = 0.0;
        if (format_ == Format::png) {
            const double w = target.width_px, h = target.height_px;
            scale = std::fmin(w / page_w_, h / page_h_);
            ox = (w - page_w_ * scale) / 2.0;
            oy = (h - page_h_ * scale) / 2.0;
            surf_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, target.width_px, target.height_px);
        } else if (format_ == Format::pdf) {
            surf_ = cairo_pdf_surface_create_for_stream(put, this, page_w_ * 72.0, page_h_ * 72.0);
            cairo_pdf_surface_set_metadata(surf_, CAIRO_PDF_METADATA_CREATOR, "track");
        } else {
            surf_ = cairo_svg_surface_create_for_stream(put, this, page_w_ * 72.0, page_h_ * 72.0);
        }
        cr_ = cairo_create(surf_);
        check();
        pixel_ = 1.0 / scale;
        // The whole picture white, then page inches with y upward.
        cairo_set_source_rgb(cr_, 1.0, 1.0, 1.0);
        cairo_paint(cr_);
        cairo_translate(cr_, ox, oy + page_h_ * scale);
        cairo_scale(cr_, scale, -scale);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
        cairo_set_source_rgb(cr_, 0.0, 0.0, 0.0);
        width_ = 10;  // as the hard copy's prologue sets it
        // The hard copy's first current point: its paper origin.
        pen_x_ = 0.0;
        pen_y_ = landscape_ ? 8.0 : 0.0;
        pen_known_ = true;
        pending_ = Pending::none;
        return true;
    }

    bool is_open() const override { return cr_ != nullptr; }

    void finish() override {
        if (!cr_) return;
        flush();
        check();
        if (format_ == Format::png) {
            cairo_surface_flush(surf_);
            const std::string err = write_png(
                cairo_image_surface_get_data(surf_), cairo_image_surface_get_width(surf_),
                cairo_image_surface_get_height(surf_), cairo_image_surface_get_stride(surf_),
                [this](const unsigned char* data, std::size_t size) {
                    return put(this, data, static_cast<unsigned int>(size)) == CAIRO_STATUS_SUCCESS;
                });
            if (!err.empty()) {
                drain();  // a write error is the better reason
                release();
                std::unique_ptr<miscli::AtomicFile> file = std::move(file_);
                file->fail("write", err);
            }
        } else {
            cairo_show_page(cr_);
            cairo_surface_finish(surf_);
            const cairo_status_t st = cairo_surface_status(surf_);
            if (st != CAIRO_STATUS_SUCCESS) fail(st);
        }
        drain();
        release();
        std::unique_ptr<miscli::AtomicFile> file = std::move(file_);
        file->commit();
    }

    void select_colour(Palette palette, int index) override {
        if (!cr_) return;
        flush();
        const PaperColour c = paper_colour(palette, index);
        cairo_set_source_rgb(cr_, as_written(c.r), as_written(c.g), as_written(c.b));
    }

    void line_width(int width) override {
        if (!cr_) return;
        flush();
        width_ = width;
    }

    void pen(float xs, float ys, bool draw) override {
        if (!cr_) return;
        double x = 0.0, y = 0.0;
        page_point(xs, ys, x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            pen_known_ = false;  // no point to go to: nothing is drawn from or to it
            return;
        }
        if (draw && pen_known_) {
            Segment s{pen_x_, pen_y_, x, y};
            if (clip_segment(s, kPenLimitInches)) {
                if (pending_ != Pending::stroke) flush();
                // Each segment its own sub-path: stroked alone, no joins.
                cairo_move_to(cr_, s.x0, s.y0);
                cairo_line_to(cr_, s.x1, s.y1);
                pending_ = Pending::stroke;
            }
        }
        pen_x_ = x;
        pen_y_ = y;
        pen_known_ = true;
    }

    void fill(std::span<const float> xs, std::span<const float> ys) override {
        if (!cr_) return;
        const std::size_t n = xs.size() < ys.size() ? xs.size() : ys.size();
        if (n < 3) return;
        if (pending_ == Pending::stroke) flush();
        if (n == 4) {
            double px[4], py[4];
            for (std::size_t i = 0; i < 4; ++i) clamped_point(xs[i], ys[i], px[i], py[i]);
            const bool rect = (px[0] == px[1] && py[1] == py[2] && px[2] == px[3] && py[3] == py[0]) ||
                              (py[0] == py[1] && px[1] == px[2] && py[2] == py[3] && px[3] == px[0]);
            if (rect) {
                if (pending_ == Pending::fill) flush();
                add_box({std::fmin(px[0], px[2]), std::fmin(py[0], py[2]), std::fmax(px[0], px[2]),
                         std::fmax(py[0], py[2])});
                return;
            }
        }
        // Any other polygon is filled alone, as its winding decides.
        flush();
        for (std::size_t i = 0; i < n; ++i) {
            double x = 0.0, y = 0.0;
            clamped_point(xs[i], ys[i], x, y);
            if (i == 0)
                cairo_move_to(cr_, x, y);
            else
                cairo_line_to(cr_, x, y);
        }
        cairo_close_path(cr_);
        pending_ = Pending::fill;
        flush();
    }

private:
    enum class Pending { none, stroke, fill, boxes };

    struct Box {
        double x0, y0, x1, y1;
    };
    struct SpanHash {
        std::size_t operator()(const std::pair<double, double>& k) const {
            return std::hash<double>()(k.first) * 31u + std::hash<double>()(k.second);
        }
    };

    // A run of rectangle fills in one colour (the shading's cells) is one
    // area, their union: a rectangle that continues another of the same
    // width (the next row of a run) only extends it. The order within the
    // run does not matter, as everything in it has one colour.
    void add_box(const Box& b) {
        const std::pair<double, double> key{b.x0, b.x1};
        const auto it = column_.find(key);
        if (it != column_.end()) {
            Box& o = boxes_[it->second];
            if (b.y0 <= o.y1 && b.y1 >= o.y0) {
                o.y0 = std::fmin(o.y0, b.y0);
                o.y1 = std::fmax(o.y1, b.y1);
                pending_ = Pending::boxes;
                return;
            }
        }
        column_[key] = boxes_.size();
        boxes_.push_back(b);
        pending_ = Pending::boxes;
        if (boxes_.size() >= kBatch) flush();
    }

    static cairo_status_t put(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<CairoFile*>(closure);
        self->out_.append(reinterpret_cast<const char*>(data), length);
        if (self->out_.size() >= kChunk) self->drain_quietly();
        return self->write_err_ == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }

    void drain_quietly() {
        if (write_err_ == 0 && file_) write_err_ = file_->write_some(out_.data(), out_.size());
        out_.clear();
    }

    void drain() {
        drain_quietly();
        if (write_err_ != 0) {
            const int err = write_err_;
            release();
            file_->fail("write", err);
        }
    }

    [[noreturn]] void fail(cairo_status_t st) {
        drain();  // a write error is the better reason
        const std::string reason = cairo_status_to_string(st);
        release();
        std::unique_ptr<miscli::AtomicFile> file = std::move(file_);
        file->fail("write", reason);
    }

    void check() {
        const cairo_status_t st = cr_ ? cairo_status(cr_) : cairo_surface_status(surf_);
        if (st != CAIRO_STATUS_SUCCESS) fail(st);
    }

    // A colour component as the hard copy writes it: 0..1, two decimals.
    static double as_written(float c) {
        double h = static_cast<double>(c) * 100.0;
        if (!(h > 0.0)) h = 0.0;
        if (h > 100.0) h = 100.0;
        return std::floor(h + 0.5) / 100.0;
    }

    // Frame point to page inches, as the page lies on paper: a portrait
    // page's frame is the page turned a quarter turn clockwise.
    void page_point(float xs, float ys, double& x, double& y) const {
        if (landscape_) {
            x = static_cast<double>(xs);
            y = static_cast<double>(ys);
        } else {
            x = 8.0 - static_cast<double>(ys);
            y = static_cast<double>(xs);
        }
    }

    // The same, held on the page as the hard copy holds fill vertices on
    // its paper (a non-number goes to 0).
    void clamped_point(float xs, float ys, double& x, double& y) const {
        page_point(xs, ys, x, y);
        x = !(x >= 0.0) ? 0.0 : x > page_w_ ? page_w_ : x;
        y = !(y >= 0.0) ? 0.0 : y > page_h_ ? page_h_ : y;
    }

    void flush() {
        if (pending_ == Pending::stroke) {
            // Width in 0.001 inch, either sign; 0 is the thinnest line shown.
            const double w = std::fabs(static_cast<double>(width_)) / 1000.0;
            cairo_set_line_width(cr_, w > 0.0 ? w : pixel_);
            cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
            cairo_stroke(cr_);
        } else if (pending_ == Pending::fill) {
            cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
            cairo_fill(cr_);
        } else if (pending_ == Pending::boxes) {
            cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
            // Pixels and SVG: one path, one fill. PDF: a fill per
            // rectangle, which it says in a few bytes ("re f").
            const bool one_path = format_ != Format::pdf;
            for (const Box& b : boxes_) {
                cairo_rectangle(cr_, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
                if (!one_path) cairo_fill(cr_);
            }
            if (one_path) cairo_fill(cr_);
            boxes_.clear();
            column_.clear();
        }
        pending_ = Pending::none;
    }

    void release() {
        if (cr_) cairo_destroy(cr_);
        if (surf_) cairo_surface_destroy(surf_);
        cr_ = nullptr;
        surf_ = nullptr;
        out_.clear();
        write_err_ = 0;
    }

    // A plot left open by a new one is dropped, not put in place.
    void finish_quietly() {
        release();
        file_.reset();
    }

    Format format_;
    std::unique_ptr<miscli::AtomicFile> file_;
    cairo_surface_t* surf_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::string out_;
    int write_err_ = 0;
    bool landscape_ = false;
    double page_w_ = 8.0, page_h_ = 10.0;
    double pixel_ = 1.0 / 72.0;  // inches of one pixel or point
    int width_ = 10;
    double pen_x_ = 0.0, pen_y_ = 0.0;
    bool pen_known_ = true;
    Pending pending_ = Pending::none;
    std::vector<Box> boxes_;
    std::unordered_map<std::pair<double, double>, std::size_t, SpanHash> column_;
};

}  // namespace

Device& pdf_device() {
    static CairoFile device(Format::pdf);
    return device;
}

Device& svg_device() {
    static CairoFile device(Format::svg);
    return device;
}

Device& png_device() {
    static CairoFile device(Format::png);
    return device;
}

}  // namespace qpl
