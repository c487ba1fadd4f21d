// Classic netCDF files read by the program itself (nc_classic.h) against
// the same files read by the library alone: every question the readers
// put, on every classic fixture in each classic variant and on files made
// for the odd corners (every type, scalars, text, a record dimension,
// names the library normalises, damaged headers), gets the same answer or
// the same refusal. Plain grids are read without the library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "miscli/error.h"
#include "nc_answers.h"
#include "nc_support.h"
#include "qpl_support.h"
#include "track/io/ncgrid/nc_bathy.h"
#include "track/io/netcdf/nc_file.h"

namespace {

namespace fs = std::filesystem;
using track::nc::File;

const fs::path kSource = TRACK_SOURCE_DIR;

using nctest::outcome;
using nctest::text;

// The quotes keep an attribute of empty text, printed as two quote marks, apart from an absent
// one, printed as none.
std::string text(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "none"; }

// Each name is asked of every variable and of the file itself, so many questions meet an attribute
// that is not there, and both readers must say so alike. The single letters, the short type names
// and empty match attributes in the CDL sources of the odd corners test. A new attribute there is
// compared only if its name is added here.
const char* const kAttNames[] = {"title",       "units",     "standard_name", "long_name",     "positive",
                                 "_FillValue",  "missing_value", "valid_range", "valid_min",   "valid_max",
                                 "scale_factor", "add_offset", "_Unsigned",   "actual_range", "format_version",
                                 "b",           "s",         "i",             "f",             "d",
                                 "ub",          "us",        "ui",            "i64",           "u64",
                                 "empty",       "no_such"};

// Every answer of f, one line each, in a fixed order.
std::vector<std::string> answers(const File& f) {
    std::vector<std::string> out;
    // The question runs inside outcome and its result becomes text, so a refusal is one more line
    // to compare and the questions after it are still put.
    auto ask = [&](const std::string& what, auto&& question) { out.push_back(what + " " + outcome(question)); };
    ask("vars", [&] { return std::to_string(f.var_count()); });
    // The count is fetched again as a number because ask keeps only text. If it is refused nvars
    // stays 0, and the loop below still puts its questions for -1 and 0.
    int nvars = 0;
    try {
        nvars = f.var_count();
    } catch (const miscli::Error&) {
    }
    // The accented names are UTF-8. The first is the variable of the unicode source, with each
    // accented letter as one character (C3 A9); the last spells its accent as a plain e and a
    // combining mark (CC 81), a form that normalising changes.
    std::vector<std::string> names{"no_such", "x", "lat", "t\xc3\xa9mp\xc3\xa9rature", "te\xcc\x81mp"};
    // The range goes one past either end on purpose: with 3 variables v runs from -1 to 3, and the
    // answers for the invalid indexes -1 and 3 are compared too.
    for (int v = -1; v <= nvars; ++v) {
        const std::string at = "var " + std::to_string(v) + ": ";
        ask(at + "info", [&] {
            const auto i = f.var_info(v);
            // Collects the real names for the lookups at the end. It comes before the dimension
            // names are asked, so a refusal there does not lose the variable's name.
            names.push_back(i.name);
            std::string s = i.name + " type " + std::to_string(i.type) + " dims";
            for (int d : i.dims) s += " " + std::to_string(d) + "=" + f.dim_name(d);
            return s;
        });
        ask(at + "shape", [&] { return text(f.shape(v)); });
        ask(at + "value size", [&] { return std::to_string(f.value_size(v)); });
        ask(at + "fills", [&] { return std::to_string(f.fills(v)); });
        ask(at + "chunks", [&] {
            const auto c = f.chunks(v);
            return c ? text(*c) : std::string("none");
        });
        // The index past the last variable doubles as the turn of the global attributes. The other
        // questions of that turn still use v itself.
        const int atts_of = v == nvars ? track::nc::kGlobal : v;
        for (const char* a : kAttNames) {
            const std::string an = at + "att " + a + " ";
            ask(an + "text", [&] { return text(f.text_att(atts_of, a)); });
            ask(an + "numbers", [&] {
                const auto n = f.num_att(atts_of, a);
                return n ? text(*n) : std::string("none");
            });
            ask(an + "type", [&] {
                const auto t = f.att_type(atts_of, a);
                return t ? std::to_string(*t) : std::string("none");
            });
        }
        if (v < 0 || v == nvars) continue;
        // The values: all of them, and blocks along each dimension.
        ask(at + "all", [&] {
            const auto s = f.shape(v);
            // Starting from 1 gives a scalar, whose shape is empty, its one value. A 2 by 3
            // variable gives 6, and a dimension of length 0 gives an empty buffer.
            std::size_t n = 1;
            for (std::size_t x : s) n *= x;
            std::vector<double> all(n);
            f.read_all(v, all, "all");
            return text(all);
        });
        // Reads one full line along each dimension, with the next dimension held at its middle and
        // further ones at 0. For shape 2 by 3, d = 0 starts at (0, 1) with counts (2, 1), the
        // middle column; d = 1 starts at (1, 0) with counts (1, 3), the second row. A scalar has
        // no lines and gives empty text.
        ask(at + "blocks", [&] {
            const auto s = f.shape(v);
            std::string r;
            for (std::size_t d = 0; d < s.size(); ++d) {
                std::vector<std::size_t> start(s.size(), 0), count(s.size(), 1);
                count[d] = s[d];  // a line along d
                start[(d + 1) % s.size()] = s[(d + 1) % s.size()] / 2;
                // With a single dimension the next one is that dimension again, so the line above
                // moved the start of the full-length read to the middle. Shape 3 would then read 3
                // values from index 1, past the end.
                if (s.size() == 1) start[0] = 0;
                std::vector<double> block(s[d]);
                f.read(v, start, count, block.data(), "block");
                r += text(block) + "| ";
            }
            return r;
        });
        // The start equals the shape, one past the last index in each dimension. A scalar has no
        // index to exceed, so its single value is in range. Only whether the read succeeds is
        // compared, not the value.
        ask(at + "outside", [&] {
            const auto s = f.shape(v);
            std::vector<std::size_t> start(s), count(s.size(), 1);
            double one = 0.0;
            f.read(v, start, count, &one, "outside");
            return std::string("read");
        });
        ask(at + "text", [&] {
            const std::vector<std::size_t> start(f.shape(v).size(), 0);
            return f.text_at(v, start, "text");
        });
    }
    // This has to follow the loop, which adds the variables' names to the list. A name may be
    // looked up twice, which only repeats a line.
    for (const std::string& n : names) ask("lookup " + n, [&] { return std::to_string(f.var(n.c_str())); });
    return out;
}

// The file read both ways gives the same answers, line by line.
void expect_same_answers(const fs::path& file) {
    SCOPED_TRACE(file.filename().string());
    // Opening is part of the question, so for a damaged file the two refusals to open are
    // compared. The File is closed when the lambda returns, before the other reader opens the same
    // path.
    const std::string by_library = outcome([&] {
        const File f = File::open(file.string(), File::Reader::library);
        std::string all;
        for (const std::string& a : answers(f)) all += a + "\n";
        return all;
    });
    const std::string by_program = outcome([&] {
        const File f = File::open(file.string());
        std::string all;
        for (const std::string& a : answers(f)) all += a + "\n";
        return all;
    });
    // Line by line, for a readable difference.
    std::istringstream a(by_library), b(by_program);
    std::string la, lb;
    while (std::getline(a, la)) {
        // A failed ASSERT leaves only this function: the comparison through memory is skipped for
        // this file, and the calling test goes on to its next one.
        ASSERT_TRUE(std::getline(b, lb)) << "missing after: " << la;
        ASSERT_EQ(lb, la);
    }
    // The loop ends with the library's lines, so extra lines from the program's reader would go
    // unnoticed without this.
    EXPECT_FALSE(std::getline(b, lb)) << "more: " << lb;

    // The same through memory.
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The bytes are declared outside the lambdas and so outlive both Files opened on
    // them.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mem_library = outcome([&] {
        const File f = File::open_memory(file.string(), bytes, File::Reader::library);
        std::string all;
        for (const std::string& x : answers(f)) all += x + "\n";
        return all;
    });
    const std::string mem_program = outcome([&] {
        const File f = File::open_memory(file.string(), bytes);
        std::string all;
        for (const std::string& x : answers(f)) all += x + "\n";
        return all;
    });
    // The two readings from memory are compared with each other, not with those from disk.
    EXPECT_EQ(mem_program, mem_library);
}

// The classic variants ncgen writes: CDF-1, CDF-2 (64-bit offsets) and
// CDF-5 (64-bit data).
const char* const kKinds[] = {"nc3", "nc6", "nc5"};

TEST(NcClassic, FixturesAnswerAsTheLibrary) {
    qpltest::ScratchDir dir;
    std::vector<fs::path> cdl;
    for (const char* folder : {"tests/fixtures/nc", "tests/fixtures/glider/seaglider", "tests/fixtures/glider/packed",
                               "tests/fixtures/glider/ngdac"})
        for (const auto& e : fs::directory_iterator(kSource / folder))
            if (e.path().extension() == ".cdl") cdl.push_back(e.path());
    int compiled = 0;
    for (const fs::path& c : cdl)
        for (const char* kind : kKinds) {
            // Folder, stem and kind all go into the name, so fixtures of the same stem in two
            // folders do not overwrite each other.
            const fs::path out = dir.path() / (c.parent_path().filename().string() + "_" + c.stem().string() + "_" + kind + ".nc");
            // A fixture of netCDF-4 types does not compile as classic.
            const std::string cmd = "ncgen -k " + std::string(kind) + " -o '" + out.string() + "' '" + c.string() + "' 2>/dev/null";
            if (std::system(cmd.c_str()) != 0) continue;
            ++compiled;
            expect_same_answers(out);
        }
    // Failed compilations are skipped silently above, so without this bound the loop would pass
    // with ncgen missing. With three kinds for each fixture, more than 30 files means at least 11
    // fixtures compiled.
    EXPECT_GT(compiled, 30);
    // Classic files as they are, damaged ones among them (not the netCDF-4
    // ones: the library alone reads them, and the damaged ones crash it).
    for (const auto& e : fs::directory_iterator(kSource / "tests/fixtures/nc"))
        if (e.path().extension() == ".nc" && track::nc::is_classic_file(e.path().string())) expect_same_answers(e.path());
}

TEST(NcClassic, OddCornersAnswerAsTheLibrary) {
    // Every type of CDF-5, scalars, text variables and attributes, an
    // attribute of no values, fill values, a record dimension (the
    // library's to read), names the library normalises before it compares.
    const std::string plain = R"(netcdf odd {
dimensions: x = 3 ; y = 2 ;
variables:
  byte b(y, x) ; b:_FillValue = -1b ; b:valid_range = -5b, 100b ;
  short s(x) ; s:scale_factor = 0.5f ; s:add_offset = 10. ; s:_Unsigned = "true" ;
  int i(y, x) ; i:missing_value = 7, 8 ;
  float f(x, y) ; f:_FillValue = NaNf ; f:units = "m" ;
  double d ; d:empty = "" ; d:long_name = "a scalar\000\000" ;
  char c(y, x) ; c:title = "text" ;
  char one ;
  double lat(y) ; lat:units = "degrees_north" ;
  float x(x) ;
// global attributes:
  :b = 1b, -2b ; :s = -3s ; :i = 2147483647 ; :f = 1.5f, -0.f ; :d = 1e300, -1e-300 ;
  :title = "odd corners" ;
data:
  b = 1, -2, 3, -128, 127, 0 ;
  s = -32768, 0, 32767 ;
  i = -2147483648, 0, 2147483647, 1, 2, 3 ;
  f = 1.5, -0., NaN, 3.4e38, -1e-45, 7 ;
  d = -0. ;
  c = "abcdef" ;
  one = "z" ;
  lat = 43, 44 ;
  x = 1, 2, 3 ;
}
)";
    // Values are read as double, which cannot hold the largest ones exactly: 9007199254740993 is
    // 2^53 + 1 and rounds to 9007199254740992. Both readers must round alike.
    const std::string cdf5 = R"(netcdf wide {
dimensions: n = 2 ;
variables:
  ubyte ub(n) ; ub:ub = 255UB ;
  ushort us(n) ; us:us = 65535US ;
  uint ui(n) ; ui:ui = 4294967295U ;
  int64 i64(n) ; i64:i64 = -9223372036854775807LL ;
  uint64 u64(n) ; u64:u64 = 18446744073709551615ULL ;
data:
  ub = 0, 255 ; us = 1, 65535 ; ui = 2, 4294967295 ;
  i64 = -9223372036854775807, 9007199254740993 ; u64 = 3, 18446744073709551615 ;
}
)";
    // The unlimited dimension gets its length, 3, from the data. The variable fixed does not use
    // it, so the file mixes record and fixed-size variables.
    const std::string records = R"(netcdf rec {
dimensions: t = UNLIMITED ; x = 2 ;
variables:
  double t(t) ; float z(t, x) ; short fixed(x) ;
data:
  t = 1, 2, 3 ; z = 1, 2, 3, 4, 5, 6 ; fixed = 4, 5 ;
}
)";
    // An ordinary string, not a raw one as above, so that the \x escapes become the UTF-8 bytes
    // ncgen reads.
    const std::string unicode = "netcdf uni {\ndimensions: x = 2 ;\nvariables:\n  float t\xc3\xa9mp\xc3\xa9rature(x) ;\n"
                                "  float x(x) ;\ndata:\n  t\xc3\xa9mp\xc3\xa9rature = 1, 2 ;\n  x = 3, 4 ;\n}\n";
    qpltest::ScratchDir dir;
    struct Case {
        const char* name;
        // A reference, so the CDL strings above must outlive the table.
        const std::string& cdl;
        // The unsigned and 64-bit integer types exist only in CDF-5 among the classic variants,
        // hence the single kind for cdf5.
        std::vector<const char*> kinds;
    } cases[] = {{"plain", plain, {"nc3", "nc6", "nc5"}},
                 {"cdf5", cdf5, {"nc5"}},
                 {"records", records, {"nc3", "nc5"}},
                 {"unicode", unicode, {"nc3"}}};
    for (const Case& c : cases)
        for (const char* kind : c.kinds) {
            const fs::path out = dir.path() / (std::string(c.name) + "_" + kind + ".nc");
            nctest::ncgen(c.cdl, out, kind);
            expect_same_answers(out);
        }
}

TEST(NcClassic, PlainGridsAreReadWithoutTheLibraryOthersWithIt) {
    qpltest::ScratchDir dir;
    const auto grid = std::make_unique<track::BathyGrid>();
    struct Case {
        const char* fixture;
        const char* kind;
        bool by_program;
    } cases[] = {
        {"gebco2020", "nc3", true},      {"gebco_1min", "nc6", true}, {"srtm15", "nc5", true},
        {"gmt_xy", "nc3", true},         {"packed_mercator", "nc6", true},
        {"gebco2020", "nc4", false},  // netCDF-4: the library reads it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.kind);
        const fs::path out = dir.path() / (std::string(c.fixture) + "_" + c.kind + ".nc");
        nctest::ncgen_file(kSource / "tests/fixtures/nc" / (std::string(c.fixture) + ".cdl"), out, c.kind);
        miscli::Notes notes;
        track::NcBathy b = track::open_nc_bathy(out.string(), notes);
        const auto& lon = b.grid.lon;
        const auto& lat = b.grid.lat;
        // The map covers the middle of the grid, from 30 to 70 percent of its span: longitudes 10
        // to 20 give 13 to 17. Latitudes go through min and max because a file may store north
        // first; rows from 50 down to 40 still give 43 to 47.
        const track::MapLimits map{static_cast<float>(lon.front() * 0.7 + lon.back() * 0.3),
                                   static_cast<float>(lon.front() * 0.3 + lon.back() * 0.7),
                                   static_cast<float>(std::min(lat.front(), lat.back()) * 0.7 + std::max(lat.front(), lat.back()) * 0.3),
                                   static_cast<float>(std::min(lat.front(), lat.back()) * 0.3 + std::max(lat.front(), lat.back()) * 0.7)};
        const track::BathyWindow w = track::read_nc_block(b, map, *grid, notes);
        EXPECT_GT(w.ni * w.nj, 0);
        // Asked after the block is read, so the answer covers the depths as well as the opening.
        EXPECT_EQ(b.file.read_by_program(), c.by_program);
    }
}

}  // namespace
