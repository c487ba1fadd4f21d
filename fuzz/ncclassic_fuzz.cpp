// Classic netCDF files read by the program itself against the library, on
// any bytes: a file the program takes as plain is one the library opens,
// and every question the readers put (variables, dimensions, attributes,
// values, characters, blocks in and outside a variable) gets the
// library's answer, or its refusal, value for value and bit for bit.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "nc_answers.h"
#include "miscli/error.h"
#include "track/io/netcdf/nc_file.h"

// The netCDF library keeps some records of a file it fails to open; they
// are not ours (as for the grid target).
extern "C" const char* __lsan_default_suppressions() { return "leak:libhdf5_serial.so\nleak:libnetcdf.so\n"; }

namespace {

using track::nc::File;

using nctest::outcome;
using nctest::text;

// The answers the readers ask for, one string.
std::string answers(const File& f) {
    std::string out;
    auto ask = [&](auto&& question) { out += outcome(question) + "\n"; };
    int nvars = 0;
    ask([&] { return std::to_string(nvars = f.var_count()); });
    for (int v = -1; v <= std::min(nvars, 12); ++v) {
        std::vector<std::size_t> shape;
        ask([&] {
            const auto i = f.var_info(v);
            std::string s = i.name + " " + std::to_string(i.type) + " " + std::to_string(f.var(i.name.c_str()));
            for (int d : i.dims) s += " " + f.dim_name(d);
            return s;
        });
        ask([&] { return text(shape = f.shape(v)); });
        ask([&] { return std::to_string(f.value_size(v)) + " " + std::to_string(f.fills(v)); });
        ask([&] { return std::string(f.chunks(v) ? "chunked" : "whole"); });
        const int of = v == nvars ? track::nc::kGlobal : v;
        for (const char* a : {"title", "units", "standard_name", "positive", "_FillValue", "missing_value",
                              "valid_range", "valid_min", "scale_factor", "add_offset", "_Unsigned"}) {
            ask([&] {
                const auto t = f.text_att(of, a);
                const auto n = f.num_att(of, a);
                const auto ty = f.att_type(of, a);
                return (t ? *t : "-") + "|" + (n ? text(*n) : "-") + "|" + (ty ? std::to_string(*ty) : "-");
            });
        }
        if (v < 0 || v >= nvars) continue;
        ask([&] { return f.text_at(v, std::vector<std::size_t>(shape.size(), 0), "text"); });
        std::size_t n = 1;
        for (std::size_t x : shape) n = x != 0 && n > (1u << 16) / x ? (1u << 17) : n * x;
        if (n <= (1u << 16)) {
            ask([&] {
                std::vector<double> all(n);
                f.read_all(v, all, "all");
                return text(all);
            });
        }
        if (!shape.empty()) {
            ask([&] {
                std::vector<std::size_t> start(shape.size(), 0), count(shape.size(), 1);
                start.back() = shape.back() / 3;
                count.back() = shape.back() - start.back();
                if (count.back() > (1u << 16)) return std::string("long");
                std::vector<double> row(count.back());
                f.read(v, start, count, row.data(), "row");
                return text(row);
            });
            ask([&] {
                std::vector<std::size_t> start(shape), count(shape.size(), 1);
                double one = 0.0;
                f.read(v, start, count, &one, "outside");
                return std::string("read");
            });
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    // As a run reads it: a file by its name (here one in memory, reached
    // through /proc).
    static const int fd = ::memfd_create("FUZZ.NC", 0);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::optional<File> own;
    try {
        own.emplace(File::open(path));
    } catch (const miscli::Error&) {
        return 0;
    }
    if (!own->read_by_program()) return 0;
    std::optional<File> lib;
    try {
        lib.emplace(File::open(path, File::Reader::library));
    } catch (const miscli::Error&) {
        fuzz::require(false, "the library opens every file the program takes as plain");
    }
    fuzz::require(answers(*own) == answers(*lib), "the program's answers are the library's");

    // And from memory, as the other fuzz targets read.
    try {
        const File mem_own = File::open_memory(path, bytes);
        const File mem_lib = File::open_memory(path, bytes, File::Reader::library);
        fuzz::require(answers(mem_own) == answers(mem_lib), "the program's answers from memory are the library's");
    } catch (const miscli::Error&) {
    }
    return 0;
}
