// The header of a classic netCDF file (CDF-1, CDF-2, CDF-5), read once:
// its dimensions, attributes and variables as stored, with their type
// codes, sizes and offsets. The same reading serves two readers. The safety
// check: every count, name and value must fit in the bytes that are there,
// every type and dimension reference must be known; the library trusts
// these fields (it allocates what a count claims, and a damaged count has
// made it crash), so a file whose header fails is refused with one line
// instead of being handed over. And the program's own reader of plain
// classic files (nc_classic.h), which takes the header as read here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "track/io/netcdf/nc_source.h"

namespace track::nc {

// The library's codes of the classic types; 7 and above only in CDF-5.
inline constexpr int kByte = 1, kChar = 2, kShort = 3, kInt = 4, kFloat = 5, kDouble = 6;
inline constexpr int kUByte = 7, kUShort = 8, kUInt = 9, kInt64 = 10, kUInt64 = 11;

// Bytes of one value of a type in a file of the given version (1, 2 or 5);
// 0 for a type that version does not have.
std::uint64_t type_size(int type, int version);

// The unsigned number held in n big-endian bytes.
std::uint64_t big_endian(const unsigned char* p, int n);

// Values held of an attribute at most; a longer one (beyond any attribute
// of a grid or a glider file) is walked over and its values not kept.
inline constexpr std::uint64_t kMostHeldValues = std::uint64_t{1} << 24;

struct ClassicHeader {
    struct Dim {
        std::string name;
        std::uint64_t len = 0;  // 0: the record dimension
    };
    // An attribute as stored: its type, its number of values and (unless
    // it is longer than kMostHeldValues) their big-endian bytes.
    struct Att {
        std::string name;
        int type = 0;
        std::uint64_t len = 0;
        std::vector<unsigned char> bytes;
        bool held() const { return len <= kMostHeldValues; }
    };
    struct Var {
        std::string name;
        std::vector<int> dims;  // dimension ids, slowest varying first
        std::vector<Att> atts;
        int type = 0;
        std::uint64_t vsize = 0;  // its size in bytes, as the header gives it
        std::uint64_t begin = 0;  // where its values start
    };

    int version = 1;           // 1, 2 or 5
    std::uint64_t records = 0; // the record count (all ones while a writer streams)
    std::vector<Dim> dims;
    std::vector<Att> atts;     // the file's own
    std::vector<Var> vars;
    std::uint64_t end = 0;     // where the header ends
};

// What reading a header gave: a header, a fault, or neither (a file that
// is not classic netCDF: HDF5 is left to its own library).
struct HeaderReading {
    std::optional<ClassicHeader> header;
    std::optional<std::string> fault;  // what is wrong with a damaged one
};

HeaderReading read_classic_header(ByteSource& src);

// The check alone: what is wrong with a classic header, or nullopt when it
// reads through (and for any file that is not classic netCDF).
std::optional<std::string> classic_header_fault(ByteSource& src);

// The header of the file behind src, nullopt when it is not classic; a
// damaged one throws miscli::Error " Cannot read <name>: damaged netCDF
// header (<fault>)".
std::optional<ClassicHeader> checked_classic_header(std::string_view name, ByteSource& src);

}  // namespace track::nc
