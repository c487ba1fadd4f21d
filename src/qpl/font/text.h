// Stroke-font text: conversion of a text with backslash escapes into codes,
// drawing it through a plot context's pen, centred markers, and measuring
// for justification. The code list and the font offset are the context's
// (Plot::ajust, Plot::ofset), as is where the last text ended.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "qpl/state.h"

namespace qpl {

class Plot;

// Converts the first n characters of text into plot.ajust; returns the count.
int chrcod(Plot& plot, std::string_view text, int n);
// Draws text (its whole length is the declared length) with its baseline
// starting at (x, y) inches; 999 or more continues at the last end position.
void letter(Plot& plot, float x, float y, float height, float angle, std::string_view text);
// Draws marker n (0..21) centred on (x, y), size in inches.
void glyph(Plot& plot, float x, float y, float size, int n);
// text to be drawn as it is: printable ASCII stays, the escape character
// and anything else become '?', so that no byte of a name can select a
// font or a symbol.
std::string plain_text(std::string_view text);
// Measures text: {lead, centre, end, field end}, inches along the baseline.
std::array<float, 4> justy(Plot& plot, float height, std::string_view text);

}  // namespace qpl
