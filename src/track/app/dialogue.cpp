// The console dialogue: the two file names, then for each start (and each
// restart) the science file read, the dive range and the three plotting
// numbers asked, the map placed over its bathymetry and shown in the
// window.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "miscli/conout.h"
#include "miscli/freeform.h"
#include "miscli/input_name.h"
#include "miscli/strutil.h"
#include "track/app/driver.h"
#include "track/app/mission.h"
#include "track/app/picture.h"
#include "track/isolate/child.h"
#include "track/sources/bathy_source.h"

namespace track {

namespace {

constexpr std::size_t kNameLen = 40;

void prompt(std::string_view text) { (miscli::ConLine() << text).put(); }

// The answer, in its field of 40 columns.
miscli::InputName read_name(std::string_view what) {
    return miscli::InputName(miscli::fixlen(miscli::console_in().read_line(what), kNameLen));
}

// What the dialogue keeps from one start to the next: the names, the
// page (chosen by the first map), the plot and the grid's storage.
struct Dialogue {
    miscli::Console console;
    miscli::InputName bathy{std::string_view{}};
    std::optional<qpl::Orientation> orient;
    qpl::Plot plot;
    BathyGrid grid;  // 36 MB: the dialogue lives off the stack
};

}  // namespace

void run() {
    auto d = std::make_unique<Dialogue>();
    prompt("Name *.SCI file to plot track ");
    // The reader processes are forked by a process started now, while this
    // one runs a single thread: the window kit starts threads of its own.
    isolate::start_readers();
    // The window's set-up (display, fonts) is done while the operator types,
    // so that the first picture follows the last answer quickly.
    d->plot.plprepare();
    const miscli::InputName sci = read_name("the science file name");
    prompt("Name bathymetry file in \\norla\\archive\\bathym ");
    d->bathy = read_name("the bathymetry file name");
    for (;;) {  // restart re-enters here
        auto m = std::make_unique<Mission>();
        m->sci = sci;
        // The dialogue stops at a dive that does not read, as it always has.
        read_mission(*m, d->console);
        const Selection sel = ask_selection(*m);
        const Plan p = plan_picture(*m, sel, sel.first, sel.last, d->orient, false, d->grid, [&](const MapLimits& limits) {
            return with_notes(d->console,
                              [&](miscli::Notes& notes) { return read_bathy(d->bathy, limits, d->grid, notes); });
        });
        if (!show(d->plot, *m, p)) return;
    }
}

}  // namespace track
