#include "qpl/plot.h"

#include "miscli/conout.h"
#include "qpl/capture.h"
#include "qpl/eps.h"
#include "qpl/kit.h"
#include "qpl/prompt.h"

namespace qpl {

namespace {

bool window_open = false;

void close_any() {
    if (eps::is_open()) {
        eps::trailer();
        eps::close();
    }
    if (window_open) {
        window_open = false;
        screen_kit().close_window();
    }
}

}  // namespace

void plprepare() { screen_kit(); }

bool plopen(char device, char orient) {
    close_any();
    if (device == 'S') {
        devcom = {'S', orient};
        screen_kit().open_window();
        window_open = true;
        return true;
    }
    const std::string name = eps::open_next_file();
    if (name.empty()) {
        (miscli::ConLine() << "No hard copy: OUT01.EPS to OUT99.EPS all exist").put();
        return false;
    }
    devcom = {'H', orient};
    (miscli::ConLine() << "Open " << name).put();
    eps::prologue();
    eps::standard_colours();
    return true;
}

void plclose() {
    if (devcom.device == 'S' && window_open) {
        scrtxt("Close window to continue");
        WindowKit& kit = screen_kit();
        for (;;) {
            const KitMessage m = kit.wait_message();
            if (m.type == kMsgClose && m.window == 0) break;
        }
    }
    plclosnow();
}

void plclosnow() {
    if (devcom.device == 'S') {
        if (window_open) {
            window_open = false;
            screen_kit().close_window();
        }
    } else if (eps::is_open()) {
        eps::trailer();
        eps::close();
    }
}

void plopen_capture(char orient) {
    close_any();
    devcom = {'H', orient};
    eps::open_capture();
    eps::prologue();
    eps::standard_colours();
}

std::string plclose_capture() {
    plclosnow();
    return eps::take_capture();
}

}  // namespace qpl
