// The PDF device: one page of lines, fills and pictures of cells, written
// from the same drawing calls as the hard copy and drawn the way the hard
// copy draws: the page upright (portrait 8 x 10 inches, landscape 10 x 8),
// lines with butt ends (segments that go on from each other joined with a
// bevel), fills without an outline and clamped to the page, colours to two
// decimals. A run of fills of one colour goes out as one area (no seams
// between the shading's cells); a picture of cells as one image, a pixel a
// cell, of a few bits each, shown without smoothing.
//
// The page's drawing is one content stream, compressed at zlib's fastest
// level: a map of a thousand dives is a megabyte of operators, and the
// default level took longer than drawing it. A page fitted to its drawing
// learns its size at the end and moves the drawing with a first, tiny
// content stream.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "miscli/atomic_file.h"
#include "miscli/number_text.h"
#include "qpl/colour.h"
#include "qpl/devices/device.h"
#include "qpl/devices/fill_gather.h"
#include "qpl/devices/hundredths.h"
#include "qpl/devices/ink_box.h"
#include "qpl/devices/page.h"
#include "qpl/devices/pdf_document.h"
#include "qpl/devices/pen_path.h"

namespace qpl {

namespace {

// Pen segments are cut at this many inches from the page's origin, far
// outside the page.
constexpr double kPenLimitInches = 1000.0;
// Operators collected before they are compressed.
constexpr std::size_t kChunk = std::size_t{1} << 16;
// zlib's fastest level: a map's operators compress to a fifth at it.
constexpr int kLevel = 1;

class PdfFile final : public Device {
public:
    bool open(const PlotTarget& target) override {
        release();
        colours_ = target.colours;
        text_ = target.text;
        if (text_)
            text_->clear();
        else
            file_ = std::make_unique<miscli::AtomicFile>(target.path);
        paper_ = PaperPage::of(target.orient);
        fit_ = target.fit_drawing;
        ink_ = InkBox(paper_.w, paper_.h);
        doc_ = std::make_unique<pdf::Document>([this](std::string_view s) { write(s); });
        catalog_ = doc_->reserve();
        pages_ = doc_->reserve();
        page_ = doc_->reserve();
        contents_ = doc_->reserve();
        info_ = doc_->reserve();
        content_ = std::make_unique<pdf::Deflater>(kLevel);
        ops_.clear();
        images_.clear();
        // Butt ends, bevel joins.
        ops_ += "0 J 2 j\n";
        red_ = green_ = blue_ = 0.0;
        stroke_ = fill_ = {0.0, 0.0, 0.0};  // PDF starts in black
        width_ = 10;                        // as the hard copy's prologue sets it
        stroke_width_ = -1.0;               // not yet said
        const PlanePoint<double> origin = paper_.point(0.0f, static_cast<float>(kFrameHeight));
        pen_.reset(origin.x, origin.y, false);
        lines_ = false;
        line_ops_.clear();
        gather_.clear();
        return true;
    }

    bool is_open() const override { return doc_ != nullptr; }

    void finish() override {
        if (!doc_) return;
        ended_on_failure([this] { write_page(); });
        std::unique_ptr<miscli::AtomicFile> file = std::move(file_);
        release();
        if (file) file->commit();
    }

    void select_colour(Palette palette, int index) override {
        if (!doc_ || !colours_) return;
        const PaperColour c = paper_colour(*colours_, palette, index);
        const double r = as_written(c.r), g = as_written(c.g), b = as_written(c.b);
        if (r == red_ && g == green_ && b == blue_) return;  // the same colour: gathering goes on
        flush();
        red_ = r;
        green_ = g;
        blue_ = b;
    }

    void line_width(int width) override {
        if (!doc_ || width == width_) return;
        flush();
        width_ = width;
    }

    void pen(float xs, float ys, bool draw) override {
        if (!doc_) return;
        const PlanePoint<double> p = paper_.point(xs, ys);
        const PenStep step = pen_.step(p.x, p.y, draw);
        if (step.move) point(line_ops_, step.at.x0, step.at.y0, " m\n");
        if (step.line) {
            point(line_ops_, step.at.x1, step.at.y1, " l\n");
            lines_ = true;
            if (fit_) {
                // A butt-ended line with bevel joins stays within half its
                // width of its ends, in x and in y.
                const double half = line_inches() / 2.0;
                ink_.add(step.at.x0, step.at.y0, half);
                ink_.add(step.at.x1, step.at.y1, half);
            }
        }
    }

    // Fills of one colour are gathered until the colour or the width
    // changes: all of one colour, their order does not change the page.
    void fill(std::span<const float> xs, std::span<const float> ys) override {
        if (!doc_) return;
        const std::size_t n = std::min(xs.size(), ys.size());
        if (n < 3) return;
        paper_.clamped(xs, ys, poly_);
        if (fit_)
            for (std::size_t i = 0; i < n; ++i) ink_.add(poly_[2 * i], poly_[2 * i + 1], 0.0);
        if (!gather_.add(poly_)) {
            // Crossing itself (or large): filled alone, as its winding
            // decides.
            flush();
            use_fill_colour();
            polygon(poly_.data(), n);
            ops_ += "f\n";
            spill();
            return;
        }
        if (gather_.full()) flush();
    }

    // A cell of a picture costs two bits of data (for the shading's four
    // colours) where a rectangle costs some forty bytes of operators, both
    // compressed. Measured on the 3000 x 3000 grid with 999 dives, one run
    // for 470 of its 6.9 million cells: as a picture some 7 ms more than as
    // rectangles, of a run of 120 ms. The picture goes from one run for 256
    // cells on, twice as many runs, where its file is the smaller too.
    double picture_rectangles_per_cell() const override { return 1.0 / 256.0; }

    bool cell_image(const CellImage& im) override {
        if (!doc_ || im.columns <= 0 || im.rows <= 0 || !im.cells) return false;
        flush();
        images_.push_back(write_picture(im));
        show_picture(im, images_.size());
        spill();
        return true;
    }

private:
    // The picture as an image object of the file, its number: the cells'
    // indexes packed into the fewest bits that hold the largest they may
    // be, and a colour table (each index's colour as the fills get it) as
    // long as that.
    int write_picture(const CellImage& im) {
        const int top = im.cells->largest();
        const int bits = bits_for(static_cast<std::uint8_t>(top));
        pdf::Deflater data(kLevel);
        pack_cells(im, bits, data);
        const std::string table = colour_table(im.palette, top);
        const int n = doc_->reserve();
        ended_on_failure([&] {
            doc_->stream(n,
                         "/Type /XObject /Subtype /Image /Width " + std::to_string(im.columns) +
                             " /Height " + std::to_string(im.rows) +
                             " /ColorSpace [/Indexed /DeviceRGB " + std::to_string(top) + " <" +
                             table + ">] /BitsPerComponent " + std::to_string(bits) +
                             " /Interpolate false",
                         data.finish(), true);
        });
        return n;
    }

    // The cells' indexes, bits each, row after row, into data.
    static void pack_cells(const CellImage& im, int bits, pdf::Deflater& data) {
        const auto columns = static_cast<std::size_t>(im.columns);
        const std::size_t row_bytes = (columns * static_cast<std::size_t>(bits) + 7) / 8;
        std::vector<std::uint8_t> row(columns);
        std::string packed;
        for (int r = 0; r < im.rows; ++r) {
            im.cells->row(r, 0, row);
            const std::size_t at = packed.size();
            packed.resize(at + row_bytes);
            pack_row(row, bits, reinterpret_cast<unsigned char*>(packed.data() + at));
            if (packed.size() >= kChunk) {
                data.add(packed);
                packed.clear();
            }
        }
        data.add(packed);
    }

    // The colours of indexes 0 to top of palette, as hexadecimal RGB bytes.
    std::string colour_table(Palette palette, int top) const {
        std::string table;
        for (int v = 0; v <= top; ++v) {
            const PaperColour pc = colours_ ? paper_colour(*colours_, palette, v) : PaperColour{0, 0.0f, 0.0f, 0.0f};
            for (const float c : {pc.r, pc.g, pc.b})
                miscli::append_hex_byte(table, std::lround(as_written(c) * 255.0));
        }
        return table;
    }

    // Draws image /Im<number> in the picture's clip rectangle: the image's
    // unit square maps onto the cells, its first row (the top of the
    // square) on row 0.
    void show_picture(const CellImage& im, std::size_t number) {
        const PlanePoint<double> c1 = paper_.clamped(im.clip_x1, im.clip_y1);
        const PlanePoint<double> c2 = paper_.clamped(im.clip_x2, im.clip_y2);
        const double x1 = c1.x, y1 = c1.y, x2 = c2.x, y2 = c2.y;
        if (fit_) {
            ink_.add(x1, y1, 0.0);
            ink_.add(x2, y2, 0.0);
        }
        const PlanePoint<double> o = paper_.point(im.x0, im.y0);
        const PlanePoint<double> col = paper_.step(im.column_dx, im.column_dy);
        const PlanePoint<double> rw = paper_.step(im.row_dx, im.row_dy);
        const double cs = static_cast<double>(im.columns), rs = static_cast<double>(im.rows);
        ops_ += "q ";
        point(ops_, std::fmin(x1, x2), std::fmin(y1, y2), " ");
        point(ops_, std::fabs(x2 - x1), std::fabs(y2 - y1), " re W n\n");
        const double m[6] = {cs * col.x, cs * col.y,      -rs * rw.x,
                             -rs * rw.y, o.x + rs * rw.x, o.y + rs * rw.y};
        for (double v : m) {
            pdf::put_number(ops_, v * 72.0);
            ops_ += ' ';
        }
        ops_ += "cm /Im" + std::to_string(number) + " Do Q\n";
    }

    // The page's last objects, the table of objects and the trailer.
    void write_page() {
        flush();
        // The page in points, and where the drawing's origin lies on it.
        double w = paper_.w * 72.0, h = paper_.h * 72.0, dx = 0.0, dy = 0.0;
        if (fit_) {
            const InkBox::Box b = ink_.fitted();
            w = (b.x1 - b.x0) * 72.0;
            h = (b.y1 - b.y0) * 72.0;
            dx = -b.x0 * 72.0;
            dy = -b.y0 * 72.0;
        }
        content_->add(ops_);
        ops_.clear();
        doc_->stream(contents_, "", content_->finish(), true);
        std::string contents = ref(contents_);
        if (dx != 0.0 || dy != 0.0) {
            std::string move = "1 0 0 1 ";
            pdf::put_number(move, dx);
            move += ' ';
            pdf::put_number(move, dy);
            move += " cm\n";
            const int n = doc_->reserve();
            doc_->stream(n, "", move, false);
            contents = "[" + ref(n) + " " + contents + "]";
        }
        std::string page = "<< /Type /Page /Parent " + ref(pages_) + " /MediaBox [0 0 ";
        pdf::put_number(page, w);
        page += ' ';
        pdf::put_number(page, h);
        page += "] /Contents " + contents + " /Resources <<";
        if (!images_.empty()) {
            page += " /XObject <<";
            for (std::size_t i = 0; i < images_.size(); ++i)
                page += " /Im" + std::to_string(i + 1) + " " + ref(images_[i]);
            page += " >>";
        }
        page += " >> >>";
        doc_->object(page_, page);
        doc_->object(pages_, "<< /Type /Pages /Kids [" + ref(page_) + "] /Count 1 >>");
        doc_->object(catalog_, "<< /Type /Catalog /Pages " + ref(pages_) + " >>");
        doc_->object(info_, "<< /Creator (track) /Producer (track) >>");
        doc_->finish(catalog_, info_);
    }

    struct Rgb {
        double r, g, b;
        bool operator==(const Rgb&) const = default;
    };

    // Runs f; a failure (the file cannot take its bytes) ends the plot
    // before it goes on: the temporary file is gone, and a later plot
    // starts clean.
    template <class F>
    void ended_on_failure(F f) {
        try {
            f();
        } catch (...) {
            release();
            throw;
        }
    }

    static std::string ref(int n) { return std::to_string(n) + " 0 R"; }

    // Width of the lines in inches: 0.001 inch a unit, either sign; 0 is
    // the thinnest line shown, a point.
    double line_inches() const {
        const double w = std::fabs(static_cast<double>(width_)) / 1000.0;
        return w > 0.0 ? w : 1.0 / 72.0;
    }

    // Page inches (x, y) as points, then what follows.
    static void point(std::string& out, double x, double y, const char* then) {
        pdf::put_number(out, x * 72.0);
        out += ' ';
        pdf::put_number(out, y * 72.0);
        out += then;
    }

    void polygon(const double* q, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            point(ops_, q[2 * i], q[2 * i + 1], i == 0 ? " m " : " l ");
        ops_ += "h\n";
    }

    static void colour(std::string& out, const Rgb& c, const char* op) {
        for (const double v : {c.r, c.g, c.b}) {
            pdf::put_number(out, v);
            out += ' ';
        }
        out += op;
        out += '\n';
    }

    void use_fill_colour() {
        const Rgb c{red_, green_, blue_};
        if (c == fill_) return;
        colour(ops_, c, "rg");
        fill_ = c;
    }

    // What is gathered goes out: the lines stroked, the fills filled.
    void flush() {
        if (lines_) {
            const Rgb c{red_, green_, blue_};
            if (!(c == stroke_)) {
                colour(ops_, c, "RG");
                stroke_ = c;
            }
            const double w = line_inches() * 72.0;
            if (w != stroke_width_) {
                pdf::put_number(ops_, w);
                ops_ += " w\n";
                stroke_width_ = w;
            }
            ops_ += line_ops_;
            ops_ += "S\n";
            lines_ = false;
            pen_.lift();
        }
        line_ops_.clear();
        if (!gather_.empty()) {
            use_fill_colour();
            for (const FillGather::Box& b : gather_.boxes()) {
                point(ops_, b.x0, b.y0, " ");
                point(ops_, b.x1 - b.x0, b.y1 - b.y0, " re\n");
            }
            gather_.each_polygon([this](const double* q, std::size_t n) { polygon(q, n); });
            ops_ += "f\n";
            gather_.clear();
        }
        spill();
    }

    // Operators on to the compressor once there are enough of them.
    void spill() {
        if (ops_.size() < kChunk) return;
        content_->add(ops_);
        ops_.clear();
    }

    void write(std::string_view s) {
        if (text_)
            text_->append(s);
        else if (file_)
            file_->write(s.data(), s.size());
    }

    void release() {
        doc_.reset();
        content_.reset();
        file_.reset();
        text_ = nullptr;
        ops_.clear();
        line_ops_.clear();
        gather_.clear();
        images_.clear();
    }

    const Qplcolor* colours_ = nullptr;  // the plot's colour table
    std::unique_ptr<miscli::AtomicFile> file_;
    std::string* text_ = nullptr;  // or the page in memory
    std::unique_ptr<pdf::Document> doc_;
    std::unique_ptr<pdf::Deflater> content_;
    int catalog_ = 0, pages_ = 0, page_ = 0, contents_ = 0, info_ = 0;
    std::vector<int> images_;  // the objects of the page's pictures, /Im1 on
    std::string ops_;          // operators not yet compressed
    std::string line_ops_;     // the path of the lines gathered
    bool fit_ = false;
    InkBox ink_;
    PaperPage paper_;
    double red_ = 0.0, green_ = 0.0, blue_ = 0.0;  // the colour selected
    Rgb stroke_{}, fill_{};                        // the colours the page is set to
    int width_ = 10;
    double stroke_width_ = -1.0;  // points, as the page is set to
    PenPath pen_{{.limit = kPenLimitInches,
                  .moves = PenPath::Moves::before_lines,
                  .go_on = PenPath::GoOn::from_line_end}};
    bool lines_ = false;
    std::vector<double> poly_;  // the polygon at hand, page inches
    FillGather gather_;
};

}  // namespace

std::unique_ptr<Device> make_pdf_device() { return std::make_unique<PdfFile>(); }

}  // namespace qpl
