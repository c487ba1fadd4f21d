#include "qpl/devices/registry.h"

#include "miscli/strutil.h"
#include "qpl/devices/kit.h"

namespace qpl {

// The factories of the devices, each defined in the device's own file.
Device& eps_device();
Device& pdf_device();
Device& svg_device();
Device& png_device();
Device& webp_device();

namespace {

constexpr DeviceEntry kDevices[] = {
    {kScreenCode, DeviceKind::screen, "", "the window", []() -> Device& { return screen_kit(); }},
    {kHardCopyCode, DeviceKind::hard_copy, ".eps", "Encapsulated PostScript", eps_device},
    {'P', DeviceKind::file, ".pdf", "PDF", pdf_device},
    {'V', DeviceKind::file, ".svg", "SVG", svg_device},
    {'G', DeviceKind::file, ".png", "PNG picture", png_device, true},
    {'W', DeviceKind::file, ".webp", "WebP picture (lossless)", webp_device, true},
};

}  // namespace

std::span<const DeviceEntry> device_table() { return kDevices; }

const DeviceEntry* device_by_code(char code) {
    for (const DeviceEntry& e : kDevices)
        if (e.code == code) return &e;
    return nullptr;
}

const DeviceEntry* device_for_file(std::string_view path) {
    for (const DeviceEntry& e : kDevices)
        if (miscli::names_extension(path, e.extension)) return &e;
    return nullptr;
}

bool is_screen(char code) {
    const DeviceEntry* e = device_by_code(code);
    return e && e->kind == DeviceKind::screen;
}

std::string file_extensions(std::string_view separator) {
    std::string s;
    for (const DeviceEntry& e : kDevices) {
        if (e.extension.empty()) continue;
        if (!s.empty()) s += separator;
        s += e.extension;
    }
    return s;
}

}  // namespace qpl
