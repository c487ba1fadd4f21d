// A file opened once and told by its first bytes: each kind of file says
// what it is, anything but a regular file is not opened at all (a pipe
// would wait for a writer), and a netCDF file is read through the
// descriptor it was opened with, never by its name again.
#include "track/io/netcdf/nc_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "miscli/error.h"
#include "qpl_support.h"
#include "track/io/netcdf/nc_file.h"

namespace {

namespace fs = std::filesystem;
using track::nc::OpenedFile;
using track::nc::Signature;

TEST(OpenedFile, TellsEachKindByItsFirstBytes) {
    qpltest::ScratchDir dir;
    const struct {
        const char* name;
        std::string bytes;
        Signature signature;
    } cases[] = {
        {"cdf1.nc", std::string("CDF\x01\0\0\0\0", 8), Signature::classic},
        {"cdf2.nc", std::string("CDF\x02", 4), Signature::classic},
        {"cdf5.nc", std::string("CDF\x05\0\0\0\0\0\0\0\0", 12), Signature::classic},
        {"cdf3.nc", std::string("CDF\x03\0\0\0\0", 8), Signature::none},
        {"hdf5.nc", std::string("\x89HDF\r\n\x1a\n\0\0", 10), Signature::hdf5},
        {"hdf5_cut.nc", std::string("\x89HDF\r\n\x1a", 7), Signature::none},
        {"text.bathy", "Sample grid\n2 2 0\n", Signature::none},
        {"empty", "", Signature::none},
    };
    for (const auto& c : cases) {
        qpltest::write_file(c.name, c.bytes);
        const OpenedFile f = OpenedFile::open(c.name);
        EXPECT_EQ(f.signature, c.signature) << c.name;
        EXPECT_EQ(f.path, c.name);
        ASSERT_TRUE(f.bytes) << c.name;
        EXPECT_EQ(f.bytes->size(), c.bytes.size()) << c.name;
    }

    // Not regular files: nothing opened, nothing said.
    fs::create_directory("folder");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    for (const char* name : {"folder", "pipe", "missing.nc"}) {
        const OpenedFile f = OpenedFile::open(name);
        EXPECT_EQ(f.signature, Signature::none) << name;
        EXPECT_FALSE(f.bytes) << name;
    }
}

TEST(OpenedFile, AClassicFileIsReadThroughTheDescriptorItWasOpenedWith) {
    qpltest::ScratchDir dir;
    const std::string cmd = "ncgen -k nc3 -o grid.nc '" + std::string(TRACK_SOURCE_DIR) + "/tests/fixtures/nc/gebco2020.cdl'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    OpenedFile opened = OpenedFile::open("grid.nc");
    ASSERT_TRUE(opened.classic());
    // Gone by its name: whatever is read now comes through the descriptor.
    fs::remove("grid.nc");
    const track::nc::File f = track::nc::File::open(std::move(opened));
    EXPECT_TRUE(f.read_by_program());
    const int lat = f.var("lat");
    ASSERT_GE(lat, 0);
    std::vector<double> values(f.shape(lat).at(0));
    f.read_all(lat, values, "lat");
    EXPECT_LT(values.front(), values.back());
    EXPECT_TRUE(f.read_by_program());
}

// The library opens by name: a pipe that reaches it (one made after the
// name was looked at) is refused at once, not waited on for a writer.
TEST(OpenedFile, APipeIsNoFileForTheLibrary) {
    qpltest::ScratchDir dir;
    ASSERT_EQ(::mkfifo("grid.nc", 0600), 0);
    ::alarm(20);  // a guard only: an open that waits fails the test instead of stalling it
    for (const auto open : {+[] { return track::nc::File::open("grid.nc"); },
                            +[] { return track::nc::File::open_not_classic("grid.nc"); }}) {
        try {
            open();
            ADD_FAILURE() << "opened";
        } catch (const miscli::Error& e) {
            EXPECT_EQ(e.line(), " Cannot read grid.nc: the netCDF library cannot read a pipe");
        }
    }
    ::alarm(0);
}

}  // namespace
