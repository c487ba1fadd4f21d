#include "track/driver.h"

#include <array>
#include <memory>
#include <string>

#include "miscli/conout.h"
#include "miscli/fatal.h"
#include "miscli/freeform.h"
#include "miscli/strutil.h"
#include "track/dives.h"
#include "track/grid.h"

namespace track {

namespace {

constexpr std::size_t kNameLen = 40;

// Everything the program keeps for the whole run, set up once.
struct Session {
    std::string sci_name;    // 40-character name fields, blank padded
    std::string bathy_name;
    DiveTable dives;
    std::array<int, MXPR> day{};
    int first = 0, last = 0;
    float inches_per_ms = 0.0f;
    float fac = 0.0f;        // inches per cm/s
    int skip = 0;            // vectors skipped between two plotted ones
    int per_label = 0;       // plotted vectors per dive label
    BathyGrid grid;
    char orient = '\0';      // no choice until the first map is sized
    char device = 'S';
};

void prompt(std::string_view text) { (miscli::ConLine() << text).put(); }

std::string ask_name(std::string_view question, std::string_view what) {
    prompt(question);
    return miscli::fixlen(miscli::console_in().read_line(what), kNameLen);
}

std::string trimmed(const std::string& field) {
    std::size_t n = field.size();
    while (n > 0 && field[n - 1] == ' ') --n;
    return field.substr(0, n);
}

bool range_has_position(const DiveTable& t, int first, int last) {
    for (int d = first; d <= last; ++d) {
        const int i = d - 1;
        if (pos_present(t.lon1[i], t.lat1[i]) || pos_present(t.lon2[i], t.lat2[i])) return true;
    }
    return false;
}

// Steps 6 to 8: asks until the range is one that can be drawn. A range that
// cannot be drawn is refused with one line and asked again.
void ask_range(Session& s) {
    auto& in = miscli::console_in();
    for (;;) {
        (miscli::ConLine() << "Of" << s.dives.ndive << " give first,last dive to plot from "
                           << s.sci_name).put();
        s.first = in.read_int("the first dive (an integer)");
        s.last = in.read_int("the last dive (an integer)");
        in.end_read();
        if (s.last > s.dives.ndive) s.last = s.dives.ndive;
        if (s.first < 1) {
            (miscli::ConLine() << "First dive must be 1 or more").put();
        } else if (s.first > s.last) {
            (miscli::ConLine() << "First dive must not come after the last dive" << s.last)
                .put();
        } else if (!range_has_position(s.dives, s.first, s.last)) {
            (miscli::ConLine() << "No position in dives" << s.first << " to" << s.last
                               << "; give another range").put();
        } else {
            return;
        }
    }
}

// Steps 5 to 12.
void read_dives(Session& s) {
    // rd_sci, fill: wired in when the readers land.
    if (s.dives.ndive <= 0 || !range_has_position(s.dives, 1, s.dives.ndive)) {
        throw miscli::Fatal(" No dive of " + trimmed(s.sci_name) + " has a position to plot");
    }
    ask_range(s);
    auto& in = miscli::console_in();
    prompt("Give inches per m/s for velocity scale ");
    s.inches_per_ms = in.read_real("inches per m/s (a number)");
    in.end_read();
    s.fac = 0.01f * s.inches_per_ms;
    prompt("Give number of vectors to skip between plots ");
    s.skip = in.read_int("the number of vectors to skip (an integer)");
    in.end_read();
    if (s.skip < 0) s.skip = 0;
    prompt("Give number of velocity vectors per dive label ");
    s.per_label = in.read_int("the number of vectors per label (an integer)");
    in.end_read();
}

}  // namespace

void run() {
    // The session holds 36 MB of grid: allocate it once, off the stack.
    auto s = std::make_unique<Session>();
    s->sci_name = ask_name("Name *.SCI file to plot track ", "the science file name");
    s->bathy_name = ask_name("Name bathymetry file in \\norla\\archive\\bathym ",
                             "the bathymetry file name");
    read_dives(*s);
}

}  // namespace track
