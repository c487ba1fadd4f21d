#include "qpl/devices/registry.h"

#include <array>

#include "qpl/devices/kit.h"

namespace qpl {

namespace {

constexpr std::array<DeviceEntry, 5> kDevices{{
    {'S', "", "the window", screen_device},
    {'H', ".eps", "Encapsulated PostScript", eps_device},
    {'P', ".pdf", "PDF", pdf_device},
    {'V', ".svg", "SVG", svg_device},
    {'G', ".png", "PNG picture", png_device},
}};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_nocase(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    s.remove_prefix(s.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (lower(s[i]) != lower(tail[i])) return false;
    return true;
}

}  // namespace

Device& screen_device() { return screen_kit(); }

std::span<const DeviceEntry> device_table() { return kDevices; }

const DeviceEntry* device_by_code(char code) {
    for (const DeviceEntry& e : kDevices)
        if (e.code == code) return &e;
    return nullptr;
}

const DeviceEntry* device_for_file(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (const DeviceEntry& e : kDevices) {
        // The extension alone is no name: ".png" is not a file to write.
        if (!e.extension.empty() && base.size() > e.extension.size() && ends_with_nocase(base, e.extension))
            return &e;
    }
    return nullptr;
}

}  // namespace qpl
