// What the netCDF differential checks (the classic reader's test and its
// fuzz target) compare: a question's answer or refusal as text, and values
// written so that equal text means equal bits.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "miscli/error.h"

namespace nctest {

// What a question gave: its answer as text, or the refusal's line.
template <class F>
std::string outcome(F&& question) {
    try {
        return "= " + question();
    } catch (const miscli::Error& e) {
        return "! " + e.line();
    }
}

inline std::string text(const std::vector<std::size_t>& v) {
    std::string s;
    for (std::size_t x : v) s += std::to_string(x) + " ";
    return s;
}

// Doubles by their bits: a NaN compares, and -0 differs from 0.
inline std::string text(const std::vector<double>& v) {
    std::string s;
    for (double x : v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        s += std::to_string(bits) + " ";
    }
    return s;
}

}  // namespace nctest
