#include "qpl/plot.h"

#include <utility>

#include "miscli/error.h"
#include "qpl/capture.h"
#include "qpl/devices/eps.h"
#include "qpl/devices/kit.h"
#include "qpl/prompt.h"

namespace qpl {

namespace {

// The entry of a plot's device code; a code no device has is the hard
// copy's.
const DeviceEntry& entry_of(char code) {
    const DeviceEntry* e = device_by_code(code);
    return e ? *e : *device_by_code(kHardCopyCode);
}

void close_any() {
    for (const DeviceEntry& e : device_table())
        if (e.device().is_open()) e.device().finish();
}

}  // namespace

Device& current_device() { return entry_of(devcom.device).device(); }

void plprepare() { screen_kit(); }

bool plopen(char device, char orient) {
    close_any();
    // The dialogue's devices: a screen, or the hard copy for a device that
    // cannot name its own file.
    const DeviceEntry* e = &entry_of(device);
    if (e->kind == DeviceKind::file) e = &entry_of(kHardCopyCode);
    PlotTarget target;
    target.orient = orient;
    if (!e->device().open(target)) return false;
    devcom = {e->code, orient};
    return true;
}

void plopen_file(const std::string& path, char orient, int width_px, int height_px, bool fit_drawing) {
    const DeviceEntry* e = device_for_file(path);
    if (!e) throw miscli::Error(" No output format for " + path + ": give a name ending in " + file_extensions(" "));
    close_any();
    PlotTarget target{orient, path, width_px, height_px, fit_drawing};
    if (!e->device().open(target)) throw miscli::Error(miscli::Failure::system, path, "the device refused it", "create");
    devcom = {e->code, orient};
}

namespace {
std::string svg_text;  // the page of the plot plopen_svg_memory opened
}  // namespace

void plopen_svg_memory(const std::string& name, char orient) {
    const DeviceEntry* e = device_for_file("page.svg");
    close_any();
    PlotTarget target{orient, name, 0, 0, false, &svg_text};
    if (!e->device().open(target)) throw miscli::Error(miscli::Failure::system, name, "the device refused it", "create");
    devcom = {e->code, orient};
}

std::string plclose_svg_memory() {
    plclosnow();
    return std::move(svg_text);
}

void plclose() {
    if (is_screen(devcom.device) && screen_kit().is_open()) {
        scrtxt("Close window to continue");
        WindowKit& kit = screen_kit();
        for (;;) {
            const KitMessage m = kit.wait_message();
            if (m.type == kMsgClose && m.window == 0) break;
        }
    }
    plclosnow();
}

void plclosnow() { current_device().finish(); }

void plopen_capture(char orient) {
    close_any();
    devcom = {kHardCopyCode, orient};
    eps::open_capture();
    eps::prologue();
    eps::standard_colours();
}

std::string plclose_capture() {
    plclosnow();
    return eps::take_capture();
}

}  // namespace qpl
