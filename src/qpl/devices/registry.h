// The devices of the plot library: the kind of device a plot is on, and
// the factory of each file device. The dialogue's plots pick their device
// by kind (the window, the hard copy); a plot written to a named file is
// given the factory of its device by the caller (Plot::plopen_file), who
// keeps the table of file formats with their extensions and help texts.
//
// Adding a device takes one file and one line here. The file, in
// src/qpl/devices, holds the device class (device.h) and its factory,
// `std::unique_ptr<Device> make_name_device()`, which makes a fresh one
// for each plot; the factory is declared below with the others.
#pragma once

#include <memory>

#include "qpl/devices/device.h"

namespace qpl {

// What a device is to the plot library.
enum class DeviceKind {
    screen,     // the window of the plot context (kit.h): shows the plot and takes the operator's answers
    hard_copy,  // a file that names itself when a plot is opened by kind alone (plopen)
    file,       // a file written only under a name given (plopen_file)
};

// Makes a fresh device for one plot.
using DeviceFactory = std::unique_ptr<Device> (*)();

// The factories of the file devices, each defined in the device's own file.
std::unique_ptr<Device> make_eps_device();   // Encapsulated PostScript, also the hard copy
std::unique_ptr<Device> make_pdf_device();
std::unique_ptr<Device> make_svg_device();
std::unique_ptr<Device> make_png_device();
std::unique_ptr<Device> make_webp_device();  // lossless

}  // namespace qpl
