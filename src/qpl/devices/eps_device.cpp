// The hard-copy device: the EPS writer behind the device interface. A plot
// goes into the next free OUTnn.EPS, or into a named file put in place
// when complete.
#include "miscli/conout.h"
#include "qpl/colour.h"
#include "qpl/devices/device.h"
#include "qpl/devices/eps.h"

namespace qpl {

namespace {

class EpsDevice final : public Device {
public:
    bool open(const PlotTarget& target) override {
        if (!target.path.empty()) {
            eps::open_file(target.path);
        } else {
            const std::string name = eps::open_next_file();
            if (name.empty()) {
                (miscli::ConLine() << "No hard copy: OUT01.EPS to OUT99.EPS all exist").put();
                return false;
            }
            (miscli::ConLine() << "Open " << name).put();
        }
        eps::prologue();
        eps::standard_colours();
        return true;
    }
    bool is_open() const override { return eps::is_open(); }
    void finish() override {
        if (!eps::is_open()) return;
        eps::trailer();
        eps::close();
    }

    void define_colour(Palette palette, int index, float r, float g, float b) override {
        eps::colour_def(palette, index, r, g, b);
    }
    // A name selected in a hard copy that never had it defined (a colour
    // table from an earlier plot) is defined first, so the file never
    // calls an undefined name.
    void select_colour(Palette palette, int index) override {
        const PaperColour c = paper_colour(palette, index);
        if (!eps::defined(palette, c.name)) eps::colour_def(palette, c.name, c.r, c.g, c.b);
        eps::select(palette, c.name);
    }
    void line_width(int width) override { eps::line_width(width); }
    void pen(float xs, float ys, bool draw) override { eps::pen(xs, ys, draw); }
    void fill(std::span<const float> xs, std::span<const float> ys) override { eps::polygon(xs, ys); }
};

}  // namespace

Device& eps_device() {
    static EpsDevice device;
    return device;
}

}  // namespace qpl
