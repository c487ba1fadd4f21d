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
// their ink; at the end the box sets the picture's page or scale, and the
// calls are played onto the real surface as they would have been drawn
// there.
#include <cairo-svg.h>
#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "miscli/atomic_file.h"
#include "miscli/error.h"
#include "miscli/large_block.h"
#include "qpl/colour.h"
#include "qpl/devices/device.h"
#include "qpl/devices/fill_gather.h"
#include "qpl/devices/hundredths.h"
#include "qpl/devices/ink_box.h"
#include "qpl/devices/page.h"
#include "qpl/devices/pen_path.h"
#include "qpl/devices/png_writer.h"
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
        // Pixels per inch of a picture of the page; the thinnest line is
        // one of its pixels (in a picture of the drawing, larger).
        const double page_scale =
            is_raster(format_) ? std::fmin(width_px_ / page_.w, height_px_ / page_.h) : 72.0;
        pixel_ = 1.0 / page_scale;
        recording_ = target.fit_drawing;
        calls_.clear();
        fill_points_.clear();
        pictures_.clear();
        ink_ = InkBox(page_.w, page_.h);
        crisp_images_ = false;
        if (!recording_) {
            // The page, centred in a picture.
            surf_ = page_surface(page_.w * 72.0, page_.h * 72.0);
            cr_ = cairo_create(surf_);
            check();
            cairo_set_source_rgb(cr_, 1.0, 1.0, 1.0);
            cairo_paint(cr_);
            const double ox = is_raster(format_) ? (width_px_ - page_.w * page_scale) / 2.0 : 0.0;
            const double oy = is_raster(format_) ? (height_px_ - page_.h * page_scale) / 2.0 : 0.0;
            cairo_translate(cr_, ox, oy);
            start_page(page_scale);
        }
        start_drawing();
        return true;
    }

    bool is_open() const override { return cr_ != nullptr || recording_; }

    void finish() override {
        if (recording_) play_fitted();
        if (!cr_) return;
        flush();
        check();
        if (is_raster(format_)) {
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
        } else {
            cairo_show_page(cr_);
            cairo_surface_finish(surf_);
            const cairo_status_t st = cairo_surface_status(surf_);
            if (st != CAIRO_STATUS_SUCCESS) fail(st);
        }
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
        if (recording_) calls_.push_back({.kind = Call::Kind::width, .value = width});
        else flush();
        width_ = width;
    }

    void pen(float xs, float ys, bool draw) override {
        if (!is_open()) return;
        const PlanePoint<double> p = page_.point(xs, ys);
        const PenStep step = pen_.step(p.x, p.y, draw);
        if (recording_) {
            calls_.push_back({.kind = Call::Kind::pen, .draw = draw, .x = xs, .y = ys});
            if (step.line) {
                // A butt-ended line with bevel joins stays within half its
                // width of its ends, in x and in y.
                const double half = line_inches() / 2.0;
                ink_.add(step.at.x0, step.at.y0, half);
                ink_.add(step.at.x1, step.at.y1, half);
            }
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
            for (std::size_t i = 0; i < n; ++i) ink_.add(poly_[2 * i], poly_[2 * i + 1], 0.0);
            calls_.push_back({.kind = Call::Kind::fill, .value = static_cast<int>(n)});
            fill_points_.insert(fill_points_.end(), xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n));
            fill_points_.insert(fill_points_.end(), ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n));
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
        const double x1 = c1.x, y1 = c1.y, x2 = c2.x, y2 = c2.y;
        if (recording_) {
            // The picture keeps its cells' source, to read them when it is
            // painted (a raster one at the final picture's pixels).
            ink_.add(x1, y1, 0.0);
            ink_.add(x2, y2, 0.0);
            calls_.push_back({.kind = Call::Kind::picture, .value = static_cast<int>(pictures_.size())});
            pictures_.push_back(im);
            return true;
        }
        flush();
        const std::array<std::uint32_t, 256> colours = pixel_colours(im.palette);
        // Cell (c, r) at origin + c * column + r * row, on the page.
        const PlanePoint<double> o = page_.point(im.x0, im.y0);
        const PlanePoint<double> col = page_.step(im.column_dx, im.column_dy);
        const PlanePoint<double> row = page_.step(im.row_dx, im.row_dy);
        cairo_save(cr_);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, std::fmin(x1, x2), std::fmin(y1, y2), std::fabs(x2 - x1),
                        std::fabs(y2 - y1));
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);  // the clip's edges as the fills' edges
        cairo_clip(cr_);
        cairo_matrix_t place;
        cairo_matrix_init(&place, col.x, col.y, row.x, row.y, o.x, o.y);
        cairo_transform(cr_, &place);
        cairo_pattern_t* source = nullptr;
        if (is_raster(format_)) {
            source = sampled_picture(im, colours);
        } else {
            cairo_surface_t* img = png_picture(im, colours);
            crisp_images_ = true;
            if (!img) img = new_picture(im, colours);
            source = cairo_pattern_create_for_surface(img);
        }
        cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
        cairo_set_source(cr_, source);
        cairo_pattern_destroy(source);
        cairo_paint(cr_);
        cairo_restore(cr_);
        check();
        return true;
    }

private:
    // One drawing call kept for a picture fitted to its drawing: a colour
    // as the plot resolved it, a width, a pen step, a fill (its points in
    // fill_points_, all x then all y) or a picture (in pictures_).
    struct Call {
        enum class Kind : std::uint8_t { colour, width, pen, fill, picture };
        Kind kind = Kind::pen;
        bool draw = false;
        int value = 0;  // width; fill: points; picture: which
        float x = 0.0f, y = 0.0f, z = 0.0f;  // pen: the point; colour: red, green, blue
    };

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

    void use_colour(const PaperColour& c) {
        const double r = as_written(c.r), g = as_written(c.g), b = as_written(c.b);
        if (r == red_ && g == green_ && b == blue_) return;  // the same colour: gathering goes on
        red_ = r;
        green_ = g;
        blue_ = b;
        if (recording_) {
            calls_.push_back({.kind = Call::Kind::colour, .x = c.r, .y = c.g, .z = c.b});
            return;
        }
        flush();
        cairo_set_source_rgb(cr_, r, g, b);
    }

    // The surface of the output itself: w x h points for a vector file,
    // the picture's pixels for a raster one.
    cairo_surface_t* page_surface(double w, double h) {
        if (is_raster(format_)) return large_image(CAIRO_FORMAT_RGB24, width_px_, height_px_);
        return cairo_svg_surface_create_for_stream(put, this, w, h);
    }

    // The kept drawing onto the output, the box of its ink and margin
    // filling the page (vector) or scaled into the picture and centred
    // (raster). Nothing drawn: the page, as an unfitted picture shows it.
    // The box is gathered while the calls are kept (ink).
    void play_fitted() {
        recording_ = false;
        // Points from the page's top left.
        const InkBox::Box box = ink_.fitted();
        const double x0 = box.x0 * 72.0, y0 = (page_.h - box.y1) * 72.0;
        const double w = (box.x1 - box.x0) * 72.0, h = (box.y1 - box.y0) * 72.0;
        surf_ = page_surface(w, h);
        cr_ = cairo_create(surf_);
        check();
        cairo_set_source_rgb(cr_, 1.0, 1.0, 1.0);
        cairo_paint(cr_);
        if (is_raster(format_)) {
            const double scale = std::fmin(width_px_ / w, height_px_ / h);
            cairo_translate(cr_, (width_px_ - w * scale) / 2.0, (height_px_ - h * scale) / 2.0);
            cairo_scale(cr_, scale, scale);
        }
        cairo_translate(cr_, -x0, -y0);
        start_page(72.0);
        start_drawing();
        std::size_t at = 0;  // in fill_points_
        for (const Call& c : calls_) {
            switch (c.kind) {
            case Call::Kind::colour: use_colour({0, c.x, c.y, c.z}); break;
            case Call::Kind::width: line_width(c.value); break;
            case Call::Kind::pen: pen(c.x, c.y, c.draw); break;
            case Call::Kind::fill: {
                const auto n = static_cast<std::size_t>(c.value);
                const std::span<const float> points(fill_points_.data() + at, 2 * n);
                fill(points.first(n), points.last(n));
                at += 2 * n;
                break;
            }
            case Call::Kind::picture: cell_image(pictures_[static_cast<std::size_t>(c.value)]); break;
            }
        }
        calls_.clear();
        fill_points_.clear();
        pictures_.clear();
        check();
    }

    // A clear image surface whose pixels lie in large pages where the
    // system has them, freed with it: a picture's megabytes are touched
    // once, and page by page that costs more than drawing them.
    static cairo_surface_t* large_image(cairo_format_t format, int w, int h) {
        const int stride = cairo_format_stride_for_width(format, w);
        if (stride <= 0 || h <= 0) return cairo_image_surface_create(format, w, h);
        const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(h);
        miscli::LargeBlock<unsigned char> pixels = miscli::allocate_large<unsigned char>(bytes);
        std::memset(pixels.get(), 0, bytes);
        cairo_surface_t* s = cairo_image_surface_create_for_data(pixels.get(), format, w, h, stride);
        static const cairo_user_data_key_t owner{};  // only its address is the key
        if (cairo_surface_set_user_data(s, &owner, pixels.get(), [](void* p) { miscli::LargeBlockFree{}(p); }) !=
            CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return cairo_image_surface_create(format, w, h);
        }
        pixels.release();  // the surface frees them
        return s;
    }

    // The pixel that a fill in each colour index gives on an image surface,
    // as cairo turns the colour into one: an image painted with these shows
    // the fills' very pixels.
    std::array<std::uint32_t, 256> pixel_colours(Palette palette) const {
        std::array<std::uint32_t, 256> out{};
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 256, 1);
        cairo_t* c = cairo_create(s);
        cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
        for (int v = 0; v < 256; ++v) {
            const PaperColour pc = colours_ ? paper_colour(*colours_, palette, v) : PaperColour{0, 0.0f, 0.0f, 0.0f};
            cairo_set_source_rgb(c, as_written(pc.r), as_written(pc.g), as_written(pc.b));
            cairo_rectangle(c, v, 0.0, 1.0, 1.0);
            cairo_fill(c);
        }
        cairo_surface_flush(s);
        if (cairo_status(c) == CAIRO_STATUS_SUCCESS) {
            std::memcpy(out.data(), cairo_image_surface_get_data(s),
                        sizeof(std::uint32_t) * out.size());
            for (std::uint32_t& p : out) p &= 0xffffffu;
        }
        cairo_destroy(c);
        cairo_surface_destroy(s);
        return out;
    }

    // An image surface of the cells, a pixel each in its colour, kept with
    // the page (images_). Its pixels lie in large pages where the system
    // has them: the picture of a large grid is tens of megabytes, touched
    // once.
    cairo_surface_t* new_picture(const CellImage& im,
                                 const std::array<std::uint32_t, 256>& colours) {
        const int stride_bytes = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, im.columns);
        if (stride_bytes <= 0) fail(CAIRO_STATUS_INVALID_SIZE);
        const auto stride = static_cast<std::size_t>(stride_bytes);
        const auto columns = static_cast<std::size_t>(im.columns);
        images_.emplace_back(
            miscli::allocate_large<unsigned char>(stride * static_cast<std::size_t>(im.rows)));
        Picture& pic = images_.back();
        unsigned char* data = pic.pixels.get();
        pic.surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, im.columns,
                                                          im.rows, stride_bytes);
        if (const cairo_status_t st = cairo_surface_status(pic.surface); st != CAIRO_STATUS_SUCCESS)
            fail(st);
        std::vector<std::uint8_t> in(columns);
        for (std::size_t r = 0; r < static_cast<std::size_t>(im.rows); ++r) {
            auto* out = reinterpret_cast<std::uint32_t*>(data + r * stride);
            im.cells->row(static_cast<int>(r), 0, in);
            for (std::size_t c = 0; c < columns; ++c) out[c] = colours[in[c]];
        }
        cairo_surface_mark_dirty(pic.surface);
        return pic.surface;
    }

    // For the SVG writer, which puts a picture into the file as PNG data: the
    // cells as a PNG of their few colours, attached to a surface of the
    // picture's size. The writer takes the PNG as it is and never reads the
    // surface's own pixels, so a surface of one bit a pixel does (it would
    // encode an RGB PNG from a full surface, several times the size and the
    // time, and keep a copy of its pixels). nullptr when the PNG cannot be
    // made: the picture then goes as a full surface.
    cairo_surface_t* png_picture(const CellImage& im,
                                 const std::array<std::uint32_t, 256>& colours) {
        std::string png;
        const std::string err =
            write_indexed_png(*im.cells, im.columns, im.rows, colours,
                              [&png](const unsigned char* d, std::size_t size) {
                                  png.append(reinterpret_cast<const char*>(d), size);
                                  return true;
                              });
        if (!err.empty()) return nullptr;
        void* copy = std::malloc(png.size());
        if (!copy) return nullptr;
        std::memcpy(copy, png.data(), png.size());
        images_.emplace_back(miscli::LargeBlock<unsigned char>());
        Picture& pic = images_.back();
        pic.surface = cairo_image_surface_create(CAIRO_FORMAT_A1, im.columns, im.rows);
        if (cairo_surface_status(pic.surface) != CAIRO_STATUS_SUCCESS ||
            cairo_surface_set_mime_data(pic.surface, CAIRO_MIME_TYPE_PNG,
                                        static_cast<unsigned char*>(copy), png.size(), std::free,
                                        copy) != CAIRO_STATUS_SUCCESS) {
            std::free(copy);
            images_.pop_back();
            return nullptr;
        }
        return pic.surface;
    }

    // For a page drawn straight onto its pixels: the picture as they show
    // it, each the colour of the cell under its centre (nearest-neighbour
    // sampling, as cairo's own), transparent where no cell is; so many
    // pixels as the clip covers, however many cells there are. Called with
    // the clip set and the user space in cells; sets the user space to the
    // pixels.
    cairo_pattern_t* sampled_picture(const CellImage& im,
                                     const std::array<std::uint32_t, 256>& colours) {
        cairo_matrix_t to_cells;
        cairo_get_matrix(cr_, &to_cells);
        const bool invertible = cairo_matrix_invert(&to_cells) == CAIRO_STATUS_SUCCESS;
        cairo_identity_matrix(cr_);
        double cx1 = 0.0, cy1 = 0.0, cx2 = 0.0, cy2 = 0.0;
        cairo_clip_extents(cr_, &cx1, &cy1, &cx2, &cy2);
        const int px0 = static_cast<int>(std::floor(cx1)), py0 = static_cast<int>(std::floor(cy1));
        const int w = invertible ? static_cast<int>(std::ceil(cx2)) - px0 : 0;
        const int h = invertible ? static_cast<int>(std::ceil(cy2)) - py0 : 0;
        cairo_surface_t* img = large_image(CAIRO_FORMAT_ARGB32, w > 0 ? w : 0, h > 0 ? h : 0);
        if (const cairo_status_t st = cairo_surface_status(img); st != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(img);
            fail(st);
        }
        unsigned char* data = cairo_image_surface_get_data(img);
        const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(img));
        const auto columns = static_cast<double>(im.columns), rows = static_cast<double>(im.rows);
        // A pixel row along a cell row (the page upright) reads that row
        // once; across the rows (the page turned), a cell at a time.
        const bool along_rows = to_cells.yx == 0.0;
        std::vector<std::uint8_t> cells(along_rows ? static_cast<std::size_t>(im.columns) : 1);
        int cells_row = -1;
        for (int y = 0; y < h; ++y) {
            auto* out =
                reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
            // The centre of the row's first pixel in cells, and the step
            // to the next pixel.
            double u = px0 + 0.5, v = py0 + y + 0.5;
            cairo_matrix_transform_point(&to_cells, &u, &v);
            for (int x = 0; x < w; ++x, u += to_cells.xx, v += to_cells.yx) {
                if (!(u >= 0.0 && v >= 0.0 && u < columns && v < rows)) continue;
                // Whole parts of numbers not below 0: the cell (a call of
                // floor for each would cost more than all the rest).
                const auto c = static_cast<int>(u), r = static_cast<int>(v);
                std::uint8_t cell = 0;
                if (along_rows) {
                    if (r != cells_row) {
                        im.cells->row(r, 0, cells);
                        cells_row = r;
                    }
                    cell = cells[static_cast<std::size_t>(c)];
                } else {
                    im.cells->row(r, c, cells);
                    cell = cells[0];
                }
                out[x] = 0xff000000u | colours[cell];
            }
        }
        cairo_surface_mark_dirty(img);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(img);
        cairo_surface_destroy(img);
        cairo_matrix_t at;
        cairo_matrix_init_translate(&at, -px0, -py0);
        cairo_pattern_set_matrix(p, &at);
        return p;
    }

    // Asks every image of an SVG document to be shown without smoothing
    // (cairo's SVG writer does not say so for a nearest-neighbour pattern):
    // the style goes on the root element, whose properties every element
    // inherits. Called on the document's first bytes, which hold the root's
    // start tag; false while they do not hold all of it yet.
    static bool style_svg_root(std::string& text) {
        const std::size_t root = text.find("<svg");
        if (root == std::string::npos) return false;
        const std::size_t end = text.find('>', root);
        if (end == std::string::npos) return false;
        const std::size_t style = text.substr(root, end - root).find(" style=\"");
        if (style == std::string::npos)
            text.insert(end, " style=\"image-rendering:pixelated\"");
        else
            text.insert(root + style + 8, "image-rendering:pixelated;");
        return true;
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

    static cairo_status_t put(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<CairoFile*>(closure);
        self->out_.append(reinterpret_cast<const char*>(data), length);
        if (self->out_.size() >= kChunk) self->drain_quietly();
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
        calls_.clear();
        fill_points_.clear();
        pictures_.clear();
        images_.clear();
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
    std::vector<Call> calls_;
    std::vector<float> fill_points_;
    std::vector<CellImage> pictures_;
    InkBox ink_;  // of the drawing so far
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
    // The cell pictures of the page, kept until it is written: a vector
    // page reads their pixels only then.
    struct Picture {
        miscli::LargeBlock<unsigned char> pixels;
        cairo_surface_t* surface = nullptr;
        explicit Picture(miscli::LargeBlock<unsigned char> p) : pixels(std::move(p)) {}
        Picture(Picture&& o) noexcept
            : pixels(std::move(o.pixels)), surface(std::exchange(o.surface, nullptr)) {}
        Picture& operator=(Picture&&) = delete;
        ~Picture() {
            if (surface) cairo_surface_destroy(surface);
        }
    };
    std::vector<Picture> images_;
    double red_ = 0.0, green_ = 0.0, blue_ = 0.0;  // the colour selected
    std::vector<double> poly_;               // the polygon at hand, page inches
    FillGather gather_;
};

}  // namespace

std::unique_ptr<Device> make_svg_device() { return std::make_unique<CairoFile>(Format::svg); }

std::unique_ptr<Device> make_png_device() { return std::make_unique<CairoFile>(Format::png); }

std::unique_ptr<Device> make_webp_device() { return std::make_unique<CairoFile>(Format::webp); }

}  // namespace qpl
