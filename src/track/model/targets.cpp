/*
 * Looks targets up by name, the first match winning, and follows their next indexes into a chain.
 */
#include "track/model/targets.h"

namespace track {

std::optional<std::size_t> Route::find(std::string_view name) const {
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].name == name) return i;
    return std::nullopt;
}

std::vector<std::size_t> route_from(const Route& route, std::size_t from) {
    std::vector<std::size_t> chain;
    if (from >= route.targets.size()) return chain;
    std::vector<bool> seen(route.targets.size(), false);
    // Ends at an index outside the targets or one already visited: 0, 1, 2 and back to 1 gives 0,
    // 1, 2.
    for (std::size_t at = from; at < route.targets.size() && !seen[at]; at = route.targets[at].next) {
        seen[at] = true;
        chain.push_back(at);
    }
    return chain;
}

}  // namespace track
