// The console line of each kind of failure, and which kinds a reader of
// many files may pass over.
#include "miscli/error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using miscli::Error;
using miscli::Failure;

TEST(Error, EachKindHasItsLineAndOnlyFileFaultsMaySkip) {
    const struct {
        Error error;
        std::string line;
        bool file_fault;
    } cases[] = {
        {Error(" KORVEN finds dive 3 labeled 4"), " KORVEN finds dive 3 labeled 4", false},
        {Error(Failure::no_file, "m.SCI", {}), " No file m.SCI to read", false},
        {Error(Failure::unreadable, "p1.nc", "NetCDF: HDF error"), " Cannot read p1.nc: NetCDF: HDF error", true},
        {Error(Failure::unreadable, "g.nc", "NetCDF: Index exceeds dimension bound", "the grid's rows"),
         " Cannot read g.nc (the grid's rows): NetCDF: Index exceeds dimension bound", true},
        {Error(Failure::no_grid, "g.nc", "no 2-D variable over longitude and latitude"),
         " No usable grid in g.nc: no 2-D variable over longitude and latitude", true},
        {Error(Failure::input, "GRID.DAT", "end of input while reading the title line"),
         " Input error in GRID.DAT: end of input while reading the title line", false},
        {Error(Failure::input, "", "expected an integer, found \"x\""),
         " Input error: expected an integer, found \"x\"", false},
        {Error(Failure::capacity, "mission", "3000 dives"), " More than 3000 dives in mission", false},
        {Error(Failure::system, "p1.nc", "Too many open files", "start a reader process for"),
         " Cannot start a reader process for p1.nc: Too many open files", false},
        {Error(Failure::system, "", "out of memory", "go on"), " Cannot go on: out of memory", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.line(), c.line);
        EXPECT_STREQ(c.error.what(), c.line.c_str());
        EXPECT_EQ(c.error.file_fault(), c.file_fault) << c.line;
    }
}

TEST(Error, ANameWithAnyByteIsKeptWhole) {
    const std::string name("a\0b.SCI", 7);
    const Error e(Failure::no_file, name, {});
    EXPECT_EQ(e.line(), " No file " + name + " to read");
    EXPECT_EQ(e.subject(), name);
}

}  // namespace
