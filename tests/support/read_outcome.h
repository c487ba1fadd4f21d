// What the glider and science-answer tests share: a folder of fixture CDL
// compiled into classic netCDF files, and what a read said (its notes'
// console lines and its error line) with nothing written to the console.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "miscli/error.h"
#include "miscli/note.h"
#include "qpl_support.h"

namespace qpltest {

// Every fixture CDL of a folder as <stem>.nc in dest.
inline void compile_folder(const std::filesystem::path& fixtures, const std::filesystem::path& dest) {
    std::filesystem::create_directories(dest);
    for (const auto& e : std::filesystem::directory_iterator(fixtures)) {
        const std::string cmd = "ncgen -k nc3 -o '" + (dest / e.path().stem()).string() + ".nc' '" +
                                e.path().string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << e.path();
    }
}

struct Outcome {
    std::string out;    // console lines written
    std::string fatal;  // the error line, empty when none
};

// The console lines of a read are those of its notes, said before its
// end or its failure; the reader itself writes nothing.
inline Outcome capture(const std::function<void(miscli::Notes&)>& fn) {
    Outcome o;
    miscli::Notes notes;
    StdoutCapture cap;
    try {
        fn(notes);
    } catch (const miscli::Error& e) {
        o.fatal = e.line();
    }
    EXPECT_EQ(cap.text(), "");
    o.out = note_lines(notes);
    return o;
}

}  // namespace qpltest
