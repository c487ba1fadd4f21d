// Stroke-font text: conversion of a text with backslash escapes into codes,
// drawing it through ploti, centred markers, and measuring for justification.
#pragma once

#include <array>
#include <string_view>

namespace qpl {

inline constexpr int kMaxCodes = 132;

// Shared state block: the code list of the text most recently converted.
struct Ajust {
    int ncodes = 0;
    std::array<int, kMaxCodes> codes{};
};
extern Ajust ajust;

// Shared state block: the current font offset (0, 120, 240 or 312).
struct Ofset {
    int offset = 0;
};
extern Ofset ofset;

// Converts the first n characters of text into ajust; returns the count.
int chrcod(std::string_view text, int n);
// Draws text (its whole length is the declared length) with its baseline
// starting at (x, y) inches; 999 or more continues at the last end position.
void letter(float x, float y, float height, float angle, std::string_view text);
// Draws marker n (0..21) centred on (x, y), size in inches.
void glyph(float x, float y, float size, int n);
// Measures text: {lead, centre, end, field end}, inches along the baseline.
std::array<float, 4> justy(float height, std::string_view text);

}  // namespace qpl
