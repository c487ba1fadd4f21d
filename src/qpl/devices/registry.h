// Every output device of the plot library, and the one place that picks
// the device of a plot: by its device code (the dialogue's "S" and "H"),
// or by the extension of the file a plot is to be written to. A new device
// is one file with its factory function and one line in the table of
// registry.cpp.
#pragma once

#include <span>
#include <string_view>

#include "qpl/devices/device.h"

namespace qpl {

struct DeviceEntry {
    char code;                   // devcom.device while a plot is on it
    std::string_view extension;  // names it in an output file ("" for none)
    std::string_view format;     // for help texts: what the file holds
    Device& (*device)();
};

// The whole table, in the order of the help text.
std::span<const DeviceEntry> device_table();
// The entry of a device code; nullptr for a code no device has.
const DeviceEntry* device_by_code(char code);
// The entry whose extension ends path (letter case does not matter);
// nullptr when none does.
const DeviceEntry* device_for_file(std::string_view path);

// The devices. The screen is the window kit of this run (kit.h).
Device& screen_device();
Device& eps_device();
Device& pdf_device();
Device& svg_device();
Device& png_device();

}  // namespace qpl
