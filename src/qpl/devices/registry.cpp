/*
 * Keeps one constant table of the plot devices and answers lookups in it by kind, by file name or
 * as a list of extensions. The lookups walk the table from the top, so where two entries fit, the
 * order of the lines decides.
 */
#include "qpl/devices/registry.h"

#include "miscli/strutil.h"

namespace qpl {

// The factories of the devices, each defined in the device's own file.
std::unique_ptr<Device> make_eps_device();
std::unique_ptr<Device> make_pdf_device();
std::unique_ptr<Device> make_svg_device();
std::unique_ptr<Device> make_png_device();
std::unique_ptr<Device> make_webp_device();

namespace {

// The entry at index 1 must stay the hard copy, as device_of falls back on that index. Four
// entries share DeviceKind::file, so a search by that kind stops at the .pdf line.
constexpr DeviceEntry kDevices[] = {
    {DeviceKind::screen, "", "the window", nullptr},
    {DeviceKind::hard_copy, ".eps", "Encapsulated PostScript", make_eps_device},
    {DeviceKind::file, ".pdf", "PDF", make_pdf_device},
    {DeviceKind::file, ".svg", "SVG", make_svg_device},
    {DeviceKind::file, ".png", "PNG picture", make_png_device, true},
    {DeviceKind::file, ".webp", "WebP picture (lossless)", make_webp_device, true},
};

}  // namespace

std::span<const DeviceEntry> device_table() { return kDevices; }

const DeviceEntry& device_of(DeviceKind kind) {
    for (const DeviceEntry& e : kDevices)
        if (e.kind == kind) return e;
    return kDevices[1];  // every kind has an entry; the hard copy otherwise
}

const DeviceEntry* device_for_file(std::string_view path) {
    for (const DeviceEntry& e : kDevices)
        if (miscli::names_extension(path, e.extension)) return &e;
    return nullptr;
}

// The separator is added only once s holds something, so none leads or trails: ", " gives ".eps,
// .pdf, .svg, .png, .webp". The window has no extension and is left out.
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
