// The one place that decides which window kit backend a run uses.
#include "qpl/devices/kit.h"

namespace qpl {

namespace {

WindowKit* installed = nullptr;
std::unique_ptr<WindowKit> chosen;

}  // namespace

WindowKit& screen_kit() {
    if (installed) return *installed;
    if (!chosen) {
        chosen = make_sdl_kit();
        if (!chosen) chosen = make_console_kit();
    }
    return *chosen;
}

void install_kit(WindowKit* kit) { installed = kit; }

}  // namespace qpl
