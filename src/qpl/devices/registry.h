// Every output device of the plot library, and the one place that picks
// the device of a plot: by its device code (the dialogue's kScreenCode and
// kHardCopyCode), or by the extension of the file a plot is to be written
// to.
//
// Adding a device takes one file and two lines. The file, in
// src/qpl/devices, holds the device class (device.h) and its factory,
// `Device& name_device()`, which returns the one instance. In
// registry.cpp, the factory is declared with the others and the device
// gets one line in the table: its code, its kind, its file extension and
// what its files hold. Nothing else changes: the choice by extension, the
// list of extensions in messages and help texts, and what plopen, plclose
// and the prompts do with a code all come from the table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "qpl/devices/device.h"

namespace qpl {

// The dialogue's device codes: the window, and the hard copy that a plot
// opened by any other code goes to.
inline constexpr char kScreenCode = 'S';
inline constexpr char kHardCopyCode = 'H';

// What a device is to the plot library.
enum class DeviceKind {
    screen,     // the window of this run (kit.h): shows the plot and takes the operator's answers
    hard_copy,  // a file that names itself when a plot is opened by code alone (plopen)
    file,       // a file written only under a name given (plopen_file)
};

struct DeviceEntry {
    char code;                   // devcom.device while a plot is on it
    DeviceKind kind;
    std::string_view extension;  // names it in an output file ("" for none)
    std::string_view format;     // for help texts: what the file holds
    Device& (*device)();
    bool raster = false;         // a picture of pixels (fitted to its drawing unless the page is asked for)
};

// The whole table, in the order of the help text.
std::span<const DeviceEntry> device_table();
// The entry of a device code; nullptr for a code no device has.
const DeviceEntry* device_by_code(char code);
// The entry whose extension ends path (letter case does not matter);
// nullptr when none does.
const DeviceEntry* device_for_file(std::string_view path);
// True when code is a screen device's: a plot there shows on the window
// and can ask the operator.
bool is_screen(char code);
// The extensions of the file devices in table order, separator between
// two: ".eps, .pdf, .svg, .png" for ", ".
std::string file_extensions(std::string_view separator);

}  // namespace qpl
