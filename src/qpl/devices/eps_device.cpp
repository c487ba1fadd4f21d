// The hard-copy device: the EPS writer behind the device interface. A plot
// goes into the next free OUTnn.EPS, into a named file put in place when
// complete, or into a text in memory (PlotTarget::text).
#include "miscli/conout.h"
#include "qpl/colour.h"
#include "qpl/devices/device.h"
#include "qpl/devices/eps.h"

namespace qpl {

namespace {

class EpsDevice final : public Device {
public:
    bool open(const PlotTarget& target) override {
        colours_ = target.colours;
        text_ = target.text;
        if (text_) {
            writer_.open_capture();
        } else if (!target.path.empty()) {
            writer_.open_file(target.path);
        } else {
            const std::string name = writer_.open_next_file();
            if (name.empty()) {
                (miscli::ConLine() << "No hard copy: OUT01.EPS to OUT99.EPS all exist").put();
                return false;
            }
            (miscli::ConLine() << "Open " << name).put();
        }
        writer_.prologue();
        writer_.standard_colours();
        return true;
    }
    bool is_open() const override { return writer_.is_open(); }
    void finish() override {
        if (!writer_.is_open()) return;
        writer_.trailer();
        writer_.close();
        if (text_) *text_ = writer_.take_capture();
        text_ = nullptr;
    }

    void define_colour(Palette palette, int index, float r, float g, float b) override {
        writer_.colour_def(palette, index, r, g, b);
    }
    // A name selected in a hard copy that never had it defined (a colour
    // table from an earlier plot) is defined first, so the file never
    // calls an undefined name.
    void select_colour(Palette palette, int index) override {
        if (!colours_) return;
        const PaperColour c = paper_colour(*colours_, palette, index);
        if (!writer_.defined(palette, c.name)) writer_.colour_def(palette, c.name, c.r, c.g, c.b);
        writer_.select(palette, c.name);
    }
    void line_width(int width) override { writer_.line_width(width); }
    void pen(float xs, float ys, bool draw) override { writer_.pen(xs, ys, draw); }
    void fill(std::span<const float> xs, std::span<const float> ys) override { writer_.polygon(xs, ys); }

private:
    eps::Writer writer_;
    const Qplcolor* colours_ = nullptr;  // the plot's colour table
    std::string* text_ = nullptr;        // the page kept in memory, or none
};

}  // namespace

std::unique_ptr<Device> make_eps_device() { return std::make_unique<EpsDevice>(); }

}  // namespace qpl
