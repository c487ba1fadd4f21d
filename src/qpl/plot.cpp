/*
 * Decides which device receives the picture, and opens and closes it. Each public open call first
 * finishes whatever is still open, then goes through open_device, which records the kind and
 * orientation in devcom. current_device reads that record to route output either to the window kit
 * or to the device held in device_. Drawings made in memory collect in memory_page_, which the
 * matching close call hands over and empties.
 */
#include "qpl/plot.h"

#include <utility>

#include "miscli/error.h"
#include "qpl/devices/kit.h"

namespace qpl {

// The kit is only pointed to, not owned, so it must outlive its use here; with null, screen_kit
// makes one when first needed.
Plot::Plot(WindowKit* kit) : kit_(kit) {}

Plot::~Plot() = default;

WindowKit& Plot::screen_kit() {
    if (!kit_) {
        own_kit_ = make_sdl_kit();
        if (!own_kit_) own_kit_ = make_console_kit();
        kit_ = own_kit_.get();
    }
    return *kit_;
}

Device& Plot::current_device() {
    if (devcom.device == DeviceKind::screen || !device_) return screen_kit();
    return *device_;
}

void Plot::plprepare() { screen_kit(); }

// Tests kit_ directly instead of calling screen_kit, so closing never creates a kit.
void Plot::close_any() {
    if (device_ && device_->is_open()) device_->finish();
    if (kit_ && kit_->is_open()) kit_->finish();
}

bool Plot::open_device(DeviceKind kind, DeviceFactory make, PlotTarget& target) {
    target.colours = &qplcolor;
    if (kind == DeviceKind::screen) {
        if (!screen_kit().open(target)) return false;
    } else {
        // The new device replaces device_ only once it has opened; a refusal leaves device_ and
        // devcom as they were.
        std::unique_ptr<Device> d = make();
        if (!d->open(target)) return false;
        device_ = std::move(d);
    }
    devcom = {kind, target.orient};
    return true;
}

bool Plot::plopen(DeviceKind device, Orientation orient) {
    close_any();
    // The dialogue's devices: a screen, or the hard copy for a device that
    // cannot name its own file.
    PlotTarget target;
    target.orient = orient;
    // The screen branch never calls the factory, so null will do. Any other kind is opened, and
    // recorded in devcom, as a hard copy.
    if (device == DeviceKind::screen) return open_device(device, nullptr, target);
    return open_device(DeviceKind::hard_copy, make_eps_device, target);
}

void Plot::plopen_file(DeviceFactory make, const std::string& path, Orientation orient, int width_px, int height_px,
                       bool fit_drawing) {
    close_any();
    PlotTarget target{orient, nullptr, path, width_px, height_px, fit_drawing};
    if (!open_device(DeviceKind::file, make, target))
        throw miscli::Error(miscli::Failure::system, path, "the device refused it", "create");
}

void Plot::plopen_svg_memory(const std::string& name, Orientation orient) {
    close_any();
    PlotTarget target{orient, nullptr, name, 0, 0, false, &memory_page_};
    if (!open_device(DeviceKind::file, make_svg_device, target))
        throw miscli::Error(miscli::Failure::system, name, "the device refused it", "create");
}

std::optional<SvgDrawing> Plot::plclose_svg_memory() {
    // The device must finish before memory_page_ is taken from under it.
    plclosnow();
    return svg_drawing_of(std::exchange(memory_page_, {}));
}

void Plot::plopen_capture(Orientation orient) {
    close_any();
    // The hard copy into memory: the text kept names it, and no "Open" line.
    PlotTarget target{orient, nullptr, "", 0, 0, false, &memory_page_};
    open_device(DeviceKind::hard_copy, make_eps_device, target);
}

std::string Plot::plclose_capture() {
    plclosnow();
    return std::exchange(memory_page_, {});
}

void Plot::plclose() {
    // The kind is tested first, so closing a file or hard copy does not bring a window kit into
    // being.
    if (devcom.device == DeviceKind::screen && screen_kit().is_open()) {
        scrtxt("Close window to continue");
        WindowKit& kit = screen_kit();
        for (;;) {
            const KitMessage m = kit.wait_message();
            if (m.type == kMsgClose && m.window == 0) break;
        }
    }
    plclosnow();
}

void Plot::plclosnow() { current_device().finish(); }

}  // namespace qpl
