// The picture-file devices: SVG, PNG and WebP drawn with cairo from the same
// drawing calls as the hard copy, and drawn the way the hard copy is: the
// page upright (portrait 8 x 10 inches, landscape 10 x 8) on white, lines
// with butt ends (segments that go on from each other joined with a bevel,
// as in the window), fills without an outline and clamped to the page,
// colours to two decimals. Fills are not antialiased, so the shading shows
// no seams between cells; a run of rectangle fills of one colour (the
// shading's cells) goes out as one area. A picture of cells (CellImage)
// goes out as one image, a pixel a cell, shown without smoothing. An SVG
// page may be kept in memory instead of a file (PlotTarget::text), for
// pages that embed it.
//
// A picture fitted to its drawing keeps the drawing calls and the box of
// their ink (call_recorder.h); at the end the box sets the picture's page
// or scale, and the calls are played onto the real surface as they would
// have been drawn there. A picture of cells goes onto an SVG page as a PNG
// of its colours (cell_picture_svg.h), onto a PNG or WebP page sampled at
// its pixels (cell_picture_raster.h).
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "miscli/atomic_file.h"
#include "miscli/error.h"
#include "qpl/colour.h"
#include "qpl/devices/cairo_pixels.h"
#include "qpl/devices/call_recorder.h"
#include "qpl/devices/cell_picture_raster.h"
#include "qpl/devices/cell_picture_svg.h"
#include "qpl/devices/device.h"
#include "qpl/devices/fill_gather.h"
#include "qpl/devices/hundredths.h"
#include "qpl/devices/ink_box.h"
#include "qpl/devices/page.h"
#include "qpl/devices/pen_path.h"
#include "qpl/devices/png_writer.h"
#include "qpl/devices/svg_root.h"
#include "qpl/devices/webp_writer.h"

namespace qpl {

namespace {

enum class Format { svg, png, webp };

bool is_raster(Format f) { return f == Format::png || f == Format::webp; }

// Pen segments are cut at this many inches from the page's origin, far
// outside the page and well inside cairo's fixed-point range.
constexpr double kPenLimitInches = 1000.0;
// Bytes collected before one write: cairo hands vector output over in
// small pieces.
constexpr std::size_t kChunk = std::size_t{1} << 16;

class CairoFile final : public Device {
public:
    explicit CairoFile(Format format) : format_(format) {}
    ~CairoFile() override { release(); }

    bool open(const PlotTarget& target) override {
        finish_quietly();
        // In memory the page goes to the caller's text; path then only
        // names it in a failure.
        colours_ = target.colours;
        text_ = target.text;
        if (text_) text_->clear();
        else file_ = std::make_unique<miscli::AtomicFile>(target.path);
        name_ = target.path;
        page_ = PaperPage::of(target.orient);
        width_px_ = target.width_px;
        height_px_ = target.height_px;
        // No height: the page's shape (a picture of the drawing takes its
        // height from the drawing's box when it is played).
        if (is_raster(format_) && height_px_ <= 0 && !target.fit_drawing) height_px_ = shaped_height(page_.w, page_.h);
        // Pixels per inch of a picture of the page; the thinnest line is
        // one of its pixels (in a picture of the drawing, larger).
        const double page_scale = !is_raster(format_) ? 72.0
                                  : height_px_ > 0    ? std::fmin(width_px_ / page_.w, height_px_ / page_.h)
                                                      : width_px_ / page_.w;
        pixel_ = 1.0 / page_scale;
        recording_ = target.fit_drawing;
        recorder_.start(page_.w, page_.h);
        crisp_images_ = false;
        if (!recording_) start_whole_page(page_scale);
        start_drawing();
        return true;
    }

    bool is_open() const override { return cr_ != nullptr || recording_; }

    void finish() override {
        if (recording_) play_fitted();
        if (!cr_) return;
        flush();
        check();
        if (is_raster(format_)) write_pixels();
        else finish_vector_page();
        if (format_ == Format::svg) number_svg_ids(out_);
        drain();
        release();
        text_ = nullptr;
        std::unique_ptr<miscli::AtomicFile> file = std::move(file_);
        if (file) file->commit();
    }

    void select_colour(Palette palette, int index) override {
        if (is_open() && colours_) use_colour(paper_colour(*colours_, palette, index));
    }

    void line_width(int width) override {
        if (!is_open() || width == width_) return;
        if (recording_) recorder_.width(width);
        else flush();
        width_ = width;
    }

    void pen(float xs, float ys, bool draw) override {
        if (!is_open()) return;
        const PlanePoint<double> p = page_.point(xs, ys);
        const PenStep step = pen_.step(p.x, p.y, draw);
        if (recording_) {
            recorder_.pen(xs, ys, draw);
            if (step.line)
                recorder_.line_ink(step.at.x0, step.at.y0, step.at.x1, step.at.y1,
                                   line_inches() / 2.0);
            return;
        }
        if (step.move) cairo_move_to(cr_, step.at.x0, step.at.y0);
        if (step.line) {
            cairo_line_to(cr_, step.at.x1, step.at.y1);
            lines_ = true;
        }
    }

    // Lines and fills are gathered until the colour or the width changes:
    // all of one colour, their order does not change the picture. Lines
    // wait in cairo's path, rectangles and convex polygons here.
    void fill(std::span<const float> xs, std::span<const float> ys) override {
        if (!is_open()) return;
        const std::size_t n = xs.size() < ys.size() ? xs.size() : ys.size();
        if (n < 3) return;
        page_.clamped(xs, ys, poly_);
        if (recording_) {
            recorder_.fill(xs, ys, n, poly_);
            return;
        }
        if (!gather_.add(poly_)) {
            // Crossing itself (or large): filled alone, as its winding
            // decides.
            flush();
            path_of(poly_.data(), n);
            cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
            cairo_fill(cr_);
            return;
        }
        if (gather_.full()) flush();
    }

    // Measured on grids of 3000 x 3000 cells: the SVG writer takes the
    // picture as a PNG made here, as costly as rectangles at one for 1100
    // cells; a PNG samples the picture at its own pixels, no more costly
    // than rectangles from one for 1000 cells on. The SVG file of the
    // picture is a twentieth of the rectangles' at this share.
    double picture_rectangles_per_cell() const override { return 1.0 / 1024.0; }

    bool cell_image(const CellImage& im) override {
        const std::size_t n = static_cast<std::size_t>(im.columns > 0 ? im.columns : 0) *
                              static_cast<std::size_t>(im.rows > 0 ? im.rows : 0);
        if (!is_open() || n == 0 || !im.cells) return false;
        const PlanePoint<double> c1 = page_.clamped(im.clip_x1, im.clip_y1);
        const PlanePoint<double> c2 = page_.clamped(im.clip_x2, im.clip_y2);
        if (recording_) {
            // The picture keeps its cells' source, to read them when it is
            // painted (a raster one at the final picture's pixels).
            recorder_.picture(im, c1, c2);
            return true;
        }
        flush();
        const std::array<std::uint32_t, 256> colours = pixel_colours(colours_, im.palette);
        cairo_save(cr_);
        clip_to_cells(im, c1, c2);
        cairo_pattern_t* source = picture_source(im, colours);
        cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
        cairo_set_source(cr_, source);
        cairo_pattern_destroy(source);
        cairo_paint(cr_);
        cairo_restore(cr_);
        check();
        return true;
    }

private:
    // The calls kept for a picture fitted to its drawing, played back
    // onto the surface as they came.
    struct Replay {
        CairoFile& file;
        void colour(const PaperColour& c) { file.use_colour(c); }
        void width(int width) { file.line_width(width); }
        void pen(float xs, float ys, bool draw) { file.pen(xs, ys, draw); }
        void fill(std::span<const float> xs, std::span<const float> ys) { file.fill(xs, ys); }
        void picture(const CellImage& im) { file.cell_image(im); }
    };

    // The height in pixels of a picture width_px_ wide of something w by h;
    // when that is above the largest side, that side, and the width made
    // narrower to keep the shape.
    int shaped_height(double w, double h) {
        constexpr double kLargest = kLargestPictureSide;
        const double height = width_px_ * h / w;
        if (height > kLargest) width_px_ = static_cast<int>(std::clamp(std::round(kLargest * w / h), 1.0, kLargest));
        return static_cast<int>(std::clamp(std::round(height), 1.0, kLargest));
    }

    // The output's surface, w x h points (a vector file) or the picture's
    // pixels (a raster one), painted white, with its context.
    void new_surface(double w, double h) {
        surf_ = is_raster(format_) ? large_image(CAIRO_FORMAT_RGB24, width_px_, height_px_)
                                   : cairo_svg_surface_create_for_stream(put, this, w, h);
        cr_ = cairo_create(surf_);
        check();
        cairo_set_source_rgb(cr_, 1.0, 1.0, 1.0);
        cairo_paint(cr_);
    }

    // The page, centred in a picture, scale pixels (or points) an inch.
    void start_whole_page(double scale) {
        new_surface(page_.w * 72.0, page_.h * 72.0);
        const double ox = is_raster(format_) ? (width_px_ - page_.w * scale) / 2.0 : 0.0;
        const double oy = is_raster(format_) ? (height_px_ - page_.h * scale) / 2.0 : 0.0;
        cairo_translate(cr_, ox, oy);
        start_page(scale);
    }

    // The user space of a page: inches with y upward, from the current
    // transform's origin at the page's top left, scale units an inch; and
    // the drawing state the plot starts with on cairo's side.
    void start_page(double scale) {
        cairo_translate(cr_, 0.0, page_.h * scale);
        cairo_scale(cr_, scale, -scale);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
        cairo_set_source_rgb(cr_, 0.0, 0.0, 0.0);
    }

    // The drawing state every plot starts with.
    void start_drawing() {
        red_ = green_ = blue_ = 0.0;
        width_ = 10;  // as the hard copy's prologue sets it
        // The hard copy's first current point: its paper origin, the
        // frame's top left.
        const PlanePoint<double> origin = page_.point(0.0f, static_cast<float>(kFrameHeight));
        pen_.reset(origin.x, origin.y, false);
        lines_ = false;
        gather_.clear();
    }

    // The kept drawing onto the output, the box of its ink and margin
    // filling the page (vector) or scaled into the picture and centred
    // (raster). Nothing drawn: the page, as an unfitted picture shows it.
    // The box is gathered while the calls are kept.
    void play_fitted() {
        recording_ = false;
        // Points from the page's top left.
        const InkBox::Box box = recorder_.fitted();
        const double x0 = box.x0 * 72.0, y0 = (page_.h - box.y1) * 72.0;
        const double w = (box.x1 - box.x0) * 72.0, h = (box.y1 - box.y0) * 72.0;
        if (is_raster(format_) && height_px_ <= 0) height_px_ = shaped_height(w, h);
        new_surface(w, h);
        if (is_raster(format_)) {
            const double scale = std::fmin(width_px_ / w, height_px_ / h);
            cairo_translate(cr_, (width_px_ - w * scale) / 2.0, (height_px_ - h * scale) / 2.0);
            cairo_scale(cr_, scale, scale);
        }
        cairo_translate(cr_, -x0, -y0);
        start_page(72.0);
        start_drawing();
        Replay replay{*this};
        recorder_.play(replay);
        recorder_.clear();
        check();
    }

    void use_colour(const PaperColour& c) {
        const double r = as_written(c.r), g = as_written(c.g), b = as_written(c.b);
        if (r == red_ && g == green_ && b == blue_) return;  // the same colour: gathering goes on
        red_ = r;
        green_ = g;
        blue_ = b;
        if (recording_) {
            recorder_.colour(c);
            return;
        }
        flush();
        cairo_set_source_rgb(cr_, r, g, b);
    }

    // Clips to the picture's rectangle (page corners c1, c2) and sets the
    // user space to its cells: cell (c, r) at origin + c * column + r * row,
    // on the page.
    void clip_to_cells(const CellImage& im, PlanePoint<double> c1, PlanePoint<double> c2) {
        const PlanePoint<double> o = page_.point(im.x0, im.y0);
        const PlanePoint<double> col = page_.step(im.column_dx, im.column_dy);
        const PlanePoint<double> row = page_.step(im.row_dx, im.row_dy);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, std::fmin(c1.x, c2.x), std::fmin(c1.y, c2.y), std::fabs(c2.x - c1.x),
                        std::fabs(c2.y - c1.y));
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);  // the clip's edges as the fills' edges
        cairo_clip(cr_);
        cairo_matrix_t place;
        cairo_matrix_init(&place, col.x, col.y, row.x, row.y, o.x, o.y);
        cairo_transform(cr_, &place);
    }

    // The picture's cells as the format takes them: sampled at the page's
    // pixels, or kept with an SVG page (as a PNG where it can be made).
    cairo_pattern_t* picture_source(const CellImage& im,
                                    const std::array<std::uint32_t, 256>& colours) {
        if (is_raster(format_)) {
            const CairoMade<cairo_pattern_t> sampled = sampled_picture(cr_, im, colours);
            if (!sampled.object) fail(sampled.status);
            return sampled.object;
        }
        cairo_surface_t* img = svg_pictures_.png(im, colours);
        crisp_images_ = true;
        if (!img) {
            const CairoMade<cairo_surface_t> full = svg_pictures_.full(im, colours);
            if (!full.object) fail(full.status);
            img = full.object;
        }
        return cairo_pattern_create_for_surface(img);
    }

    void path_of(const double* q, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i == 0)
                cairo_move_to(cr_, q[0], q[1]);
            else
                cairo_line_to(cr_, q[2 * i], q[2 * i + 1]);
        }
        cairo_close_path(cr_);
    }

    // The picture's pixels encoded into the file.
    void write_pixels() {
        cairo_surface_flush(surf_);
        const auto put_bytes = [this](const unsigned char* data, std::size_t size) {
            return put(this, data, static_cast<unsigned int>(size)) == CAIRO_STATUS_SUCCESS;
        };
        const unsigned char* px = cairo_image_surface_get_data(surf_);
        const int w = cairo_image_surface_get_width(surf_), h = cairo_image_surface_get_height(surf_);
        const int stride = cairo_image_surface_get_stride(surf_);
        const std::string err =
            format_ == Format::png ? write_png(px, w, h, stride, put_bytes) : write_webp(px, w, h, stride, put_bytes);
        if (!err.empty()) fail(err);
    }

    // The vector page ended: cairo writes the rest of the document.
    void finish_vector_page() {
        cairo_show_page(cr_);
        cairo_surface_finish(surf_);
        const cairo_status_t st = cairo_surface_status(surf_);
        if (st != CAIRO_STATUS_SUCCESS) fail(st);
    }

    static cairo_status_t put(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<CairoFile*>(closure);
        self->out_.append(reinterpret_cast<const char*>(data), length);
        // An SVG document is kept whole until its names are numbered.
        if (self->out_.size() >= kChunk && self->format_ != Format::svg) self->drain_quietly();
        return self->write_err_ == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }

    void drain_quietly() {
        if (crisp_images_ && style_svg_root(out_)) crisp_images_ = false;
        if (text_) text_->append(out_);
        else if (write_err_ == 0 && file_) write_err_ = file_->write_some(out_.data(), out_.size());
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

    [[noreturn]] void fail(const std::string& reason) {
        drain();  // a write error is the better reason
        release();
        std::unique_ptr<miscli::AtomicFile> file = std::move(file_);
        if (!file) throw miscli::Error(miscli::Failure::system, name_, reason, "write");
        file->fail("write", reason);
    }
    [[noreturn]] void fail(cairo_status_t st) { fail(std::string(cairo_status_to_string(st))); }

    void check() {
        const cairo_status_t st = cr_ ? cairo_status(cr_) : cairo_surface_status(surf_);
        if (st != CAIRO_STATUS_SUCCESS) fail(st);
    }

    // Width of the lines in inches: 0.001 inch a unit, either sign; 0 is
    // the thinnest line shown, a pixel (a point in a vector file).
    double line_inches() const {
        const double w = std::fabs(static_cast<double>(width_)) / 1000.0;
        return w > 0.0 ? w : pixel_;
    }

    void flush() {
        if (lines_) {
            cairo_set_line_width(cr_, line_inches());
            cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
            cairo_stroke(cr_);
            lines_ = false;
            pen_.lift();
        }
        if (!gather_.empty()) {
            // One path, one fill: a vector surface keeps every fill of the
            // page until its end, so few large ones cost the least memory.
            for (const FillGather::Box& b : gather_.boxes())
                cairo_rectangle(cr_, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
            gather_.each_polygon([this](const double* q, std::size_t n) { path_of(q, n); });
            cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
            cairo_fill(cr_);
            gather_.clear();
        }
    }

    void release() {
        if (cr_) cairo_destroy(cr_);
        if (surf_) cairo_surface_destroy(surf_);
        recording_ = false;
        recorder_.clear();
        svg_pictures_.clear();
        cr_ = nullptr;
        surf_ = nullptr;
        out_.clear();
        write_err_ = 0;
    }

    // A plot left open by a new one is dropped, not put in place.
    void finish_quietly() {
        release();
        file_.reset();
        text_ = nullptr;
    }

    Format format_;
    const Qplcolor* colours_ = nullptr;  // the plot's colour table
    std::unique_ptr<miscli::AtomicFile> file_;
    std::string* text_ = nullptr;  // or the page in memory
    std::string name_;
    cairo_surface_t* surf_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::string out_;
    int write_err_ = 0;
    // A picture of the drawing keeps the calls until the end, when the box
    // of their ink is known.
    bool recording_ = false;
    CallRecorder recorder_;
    int width_px_ = 0, height_px_ = 0;
    PaperPage page_;
    double pixel_ = 1.0 / 72.0;  // inches of one pixel or point
    int width_ = 10;
    // The pen in page inches. A line that starts where the last one
    // ended continues it (a bevel join, as in the window), whatever moves
    // came between; any other starts a line of its own.
    PenPath pen_{{.limit = kPenLimitInches,
                  .moves = PenPath::Moves::before_lines,
                  .go_on = PenPath::GoOn::from_line_end}};
    bool lines_ = false;  // lines gathered in cairo's path
    // An SVG page with cell images whose root element has not yet been
    // given their style.
    bool crisp_images_ = false;
    // The cell pictures of an SVG page, kept until it is written: the
    // page reads their pixels only then.
    SvgCellPictures svg_pictures_;
    double red_ = 0.0, green_ = 0.0, blue_ = 0.0;  // the colour selected
    std::vector<double> poly_;               // the polygon at hand, page inches
    FillGather gather_;
};

}  // namespace

std::unique_ptr<Device> make_svg_device() { return std::make_unique<CairoFile>(Format::svg); }

std::unique_ptr<Device> make_png_device() { return std::make_unique<CairoFile>(Format::png); }

std::unique_ptr<Device> make_webp_device() { return std::make_unique<CairoFile>(Format::webp); }

}  // namespace qpl
