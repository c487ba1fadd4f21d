// The look at classic netCDF headers before the library reads them: real
// files of every classic variant pass; a header whose counts cannot fit in
// the file is refused, through memory and through a file on disk.
#include "track/io/netcdf/nc_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qpl_support.h"
#include "track/io/netcdf/nc_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

void be32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
}

void name(Bytes& b, const std::string& n) {
    be32(b, static_cast<std::uint32_t>(n.size()));
    b.insert(b.end(), n.begin(), n.end());
    while (b.size() % 4) b.push_back(0);
}

// A CDF-1 header with one dimension "t" of length 2, one global text
// attribute, and one double variable on t; the caller's numbers go where
// the counts are, and enough zero bytes follow for the data.
Bytes header(std::uint32_t ndims, std::uint32_t natts, std::uint32_t att_len, std::uint32_t nvars,
             std::uint32_t var_ndims) {
    Bytes b{'C', 'D', 'F', 1};
    be32(b, 0);  // records
    be32(b, 0x0A);
    be32(b, ndims);
    name(b, "t");
    be32(b, 2);
    be32(b, 0x0C);
    be32(b, natts);
    name(b, "title");
    be32(b, 2);  // char
    be32(b, att_len);
    for (const char c : std::string("ab")) b.push_back(static_cast<unsigned char>(c));
    b.push_back(0);
    b.push_back(0);
    be32(b, 0x0B);
    be32(b, nvars);
    name(b, "x");
    be32(b, var_ndims);
    be32(b, 0);  // dimension id
    be32(b, 0);  // no attributes
    be32(b, 0);
    be32(b, 6);  // double
    be32(b, 16);
    be32(b, static_cast<std::uint32_t>(b.size() + 4));
    b.resize(b.size() + 16, 0);
    return b;
}

// The bytes cut to n, or filled up to n with zeros.
Bytes cut(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

// The walker's verdict on bytes in memory.
std::optional<std::string> fault_of(const Bytes& bytes) {
    track::nc::MemorySource src(bytes);
    return track::nc::classic_header_fault(src);
}

TEST(ClassicHeader, CountsThatCannotFitAreRefused) {
    const char* const too_large = "too large";
    const char* const damaged = "damaged";
    Bytes strange_type = header(1, 1, 2, 1, 1);
    strange_type[51] = 12;  // the global attribute's type: not a classic type
    Bytes strange_var = header(1, 1, 2, 1, 1);
    strange_var[95] = 0;  // the variable's type: no type (the library would divide by its size)
    Bytes wide_type = header(1, 1, 2, 1, 1);
    wide_type[51] = 10;  // a 64-bit integer attribute: only in the 64-bit data format
    Bytes wrong_tag = header(1, 1, 2, 1, 1);
    wrong_tag[11] = 0x0B;  // the dimension list tagged as variables
    const struct {
        const char* what;
        Bytes bytes;
        const char* problem;  // nullptr: none
    } cases[] = {
        {"an honest header", header(1, 1, 2, 1, 1), nullptr},
        {"no dimensions, attributes or variables", cut(Bytes{'C', 'D', 'F', 2}, 32), nullptr},
        {"two billion dimensions", header(0x7FFFFFFF, 1, 2, 1, 1), too_large},
        {"a million attributes", header(1, 1000000, 2, 1, 1), too_large},
        {"an attribute of a gigabyte", header(1, 1, 0x40000000, 1, 1), too_large},
        {"a variable of 300 million dimensions", header(1, 1, 2, 1, 300000000), too_large},
        {"a hundred million variables", header(1, 1, 2, 100000000, 1), too_large},
        {"an honest header cut short", cut(header(1, 1, 2, 1, 1), 30), damaged},
        {"a type the format does not have", strange_type, damaged},
        {"a variable of no type", strange_var, damaged},
        {"a type of a later format version", wide_type, damaged},
        {"a list under the wrong tag", wrong_tag, damaged},
        {"not a classic header", Bytes{0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'}, nullptr},
        {"nothing", Bytes{}, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fault_of(c.bytes).has_value(), c.problem != nullptr) << c.what;
    }

    // Through the file handle: one line, before the library is asked.
    qpltest::ScratchDir dir;
    const Bytes bad = header(1, 1, 0x40000000, 1, 1);
    qpltest::write_file("bad.nc", std::string(bad.begin(), bad.end()));
    EXPECT_EQ(qpltest::fatal_line([] { track::nc::File::open("bad.nc"); }).rfind(
                  " Cannot read bad.nc: damaged netCDF header (", 0),
              0u);
    EXPECT_EQ(qpltest::fatal_line([&] { track::nc::File::open_memory("mem.nc", bad); }).rfind(
                  " Cannot read mem.nc: damaged netCDF header (", 0),
              0u);
    const Bytes good = header(1, 1, 2, 1, 1);
    qpltest::write_file("good.nc", std::string(good.begin(), good.end()));
    EXPECT_EQ(qpltest::fatal_line([] { track::nc::File::open("good.nc"); }), "<no error>");
}

TEST(ClassicHeader, EveryClassicVariantOfARealFilePasses) {
    qpltest::ScratchDir dir;
    const std::string cdl =
        std::string(TRACK_SOURCE_DIR) + "/tests/fixtures/glider/ngdac/unit_101-20250720T000000.cdl";
    for (const char* kind : {"nc3", "nc6", "nc5"}) {
        const std::string cmd = std::string("ncgen -k ") + kind + " -o f.nc '" + cdl + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string bytes = qpltest::read_file("f.nc");
        EXPECT_FALSE(fault_of(Bytes(bytes.begin(), bytes.end()))) << kind;
        EXPECT_EQ(qpltest::fatal_line([] { track::nc::File::open("f.nc"); }), "<no error>") << kind;
    }
}

}  // namespace
