#include "qpl/plot.h"

#include "miscli/fatal.h"
#include "qpl/capture.h"
#include "qpl/devices/eps.h"
#include "qpl/devices/kit.h"
#include "qpl/devices/registry.h"
#include "qpl/prompt.h"

namespace qpl {

namespace {

// The device of the last plot that was not on the screen.
Device* paper = nullptr;

Device& paper_device() { return paper ? *paper : eps_device(); }

void close_any() {
    if (paper_device().is_open()) paper_device().finish();
    if (screen_kit().is_open()) screen_kit().finish();
}

}  // namespace

Device& current_device() {
    if (devcom.device == 'S') return screen_device();
    return paper_device();
}

void plprepare() { screen_kit(); }

bool plopen(char device, char orient) {
    close_any();
    // The dialogue's devices: the window, and for any other code the hard copy.
    const DeviceEntry& e = *device_by_code(device == 'S' ? 'S' : 'H');
    PlotTarget target;
    target.orient = orient;
    if (!e.device().open(target)) return false;
    devcom = {e.code, orient};
    if (e.code != 'S') paper = &e.device();
    return true;
}

void plopen_file(const std::string& path, char orient, int width_px, int height_px) {
    const DeviceEntry* e = device_for_file(path);
    if (!e) {
        std::string line = " No output format for " + path + ": give a name ending in";
        for (const DeviceEntry& d : device_table())
            if (!d.extension.empty()) line += " " + std::string(d.extension);
        throw miscli::Fatal(line);
    }
    close_any();
    PlotTarget target{orient, path, width_px, height_px};
    if (!e->device().open(target)) throw miscli::Fatal(" Cannot create " + path);
    devcom = {e->code, orient};
    paper = &e->device();
}

void plclose() {
    if (devcom.device == 'S' && screen_kit().is_open()) {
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
    devcom = {'H', orient};
    paper = &eps_device();
    eps::open_capture();
    eps::prologue();
    eps::standard_colours();
}

std::string plclose_capture() {
    plclosnow();
    return eps::take_capture();
}

}  // namespace qpl
