// Every output device of the plot library, and the one place that picks
// the device of a plot: by its kind (the dialogue's window and hard copy),
// or by the extension of the file a plot is to be written to.
//
// Adding a device takes one file and two lines. The file, in
// src/qpl/devices, holds the device class (device.h) and its factory,
// `std::unique_ptr<Device> make_name_device()`, which makes a fresh one
// for each plot. In registry.cpp, the factory is declared with the others
// and the device gets one line in the table: its kind, its file extension,
// what its files hold and its factory. Nothing else changes: the choice by
// extension, the list of extensions in messages and help texts, and what
// plopen, plclose and the prompts do with a kind all come from the table.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "qpl/devices/device.h"

namespace qpl {

// What a device is to the plot library.
enum class DeviceKind {
    screen,     // the window of the plot context (kit.h): shows the plot and takes the operator's answers
    hard_copy,  // a file that names itself when a plot is opened by kind alone (plopen)
    file,       // a file written only under a name given (plopen_file)
};

struct DeviceEntry {
    DeviceKind kind;
    std::string_view extension;  // names it in an output file ("" for none)
    std::string_view format;     // for help texts: what the file holds
    // A fresh device for one plot; nullptr for the screen, which is the
    // plot context's window kit.
    std::unique_ptr<Device> (*make)();
    bool raster = false;         // a picture of pixels (fitted to its drawing unless the page is asked for)
};

// The whole table, in the order of the help text.
std::span<const DeviceEntry> device_table();
// The first entry of kind (the window, the hard copy).
const DeviceEntry& device_of(DeviceKind kind);
// The entry whose extension ends path (letter case does not matter);
// nullptr when none does.
const DeviceEntry* device_for_file(std::string_view path);
// The extensions of the file devices in table order, separator between
// two: ".eps, .pdf, .svg, .png" for ", ".
std::string file_extensions(std::string_view separator);

}  // namespace qpl
