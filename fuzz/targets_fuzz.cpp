// Targets reader on any bytes: a route whose every goto names one of its
// targets, whose positions are on the globe, whose radii are within the
// Earth's and whose names hold no control character, or one error line.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "miscli/error.h"
#include "miscli/utf8_text.h"
#include "track/io/text/targets_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const track::Route r = track::parse_targets("fuzz.targets", {reinterpret_cast<const char*>(data), size});
        const std::size_t n = r.targets.size();
        fuzz::require(n > 0 && n <= track::kMaxTargets, "a route of at least one target, within the limit");
        fuzz::require(r.first < n, "the first target is one of the route's");
        for (const track::Target& t : r.targets) {
            fuzz::require(t.next < n, "every goto names a target of the route");
            fuzz::require(std::fabs(t.lat) <= 90.0 && std::fabs(t.lon) <= 180.0, "positions on the globe");
            fuzz::require(std::isfinite(t.radius_m) && t.radius_m >= 0.0 && t.radius_m <= track::kMaxTargetRadius,
                          "a radius of metres within the Earth's");
            fuzz::require(!t.name.empty() && !miscli::holds_control(t.name), "a name without a control character");
            fuzz::require(t.line > 0, "the line it was read from");
            fuzz::require(!t.lat_as_degrees || std::fabs(*t.lat_as_degrees) <= 90.0, "a latitude as degrees");
            fuzz::require(!t.lon_as_degrees || std::fabs(*t.lon_as_degrees) <= 180.0, "a longitude as degrees");
        }
        fuzz::require(!track::route_from(r, r.first).empty(), "a route from its first target");
    } catch (const miscli::Error& e) {
        fuzz::require(!e.line().empty(), "one line");
    }
    return 0;
}
