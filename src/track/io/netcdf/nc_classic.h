// A classic netCDF file (CDF-1, CDF-2, CDF-5) read by the program itself:
// a view over its header as read once (nc_header.h), and the values of its
// variables read and converted to doubles as the netCDF library converts
// them, through the descriptor the header was read from, without
// loading the library (which brings dozens of others and was most of a
// short run's time). Only a plain file is taken: no record dimension,
// plain names, the variables' values one after the other inside the file,
// as the writers lay them out. For any other file, and for what it does not
// read itself (a position outside a variable, a block read in many small
// pieces, ids it does not know), nc::File asks the library: every answer
// is the library's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "track/io/netcdf/nc_file.h"
#include "track/io/netcdf/nc_header.h"

namespace track::nc {

class ClassicFile {
public:
    using Att = ClassicHeader::Att;

    // The file taken from its header (read and checked: see nc_header.h)
    // and its bytes; nullptr when it is not a plain classic file (the
    // library then reads it).
    static std::unique_ptr<ClassicFile> open(ClassicHeader header, std::unique_ptr<ByteSource> src);

    // Variable id by name, -1 for none; nullopt when the library must look
    // the name up (one that is not plain: it compares names after
    // normalising their Unicode).
    std::optional<int> var(std::string_view name) const;
    int var_count() const { return static_cast<int>(vars_.size()); }
    // Null for an id the file does not have (the library then says so).
    const VarInfo* var_info(int varid) const;
    const std::string* dim_name(int dimid) const;
    std::optional<std::vector<std::size_t>> shape(int varid) const;
    std::optional<std::size_t> value_size(int varid) const;
    // The attribute of a variable (kGlobal for the file's), null when there
    // is none; nullopt when the library must answer (an unknown variable,
    // a name that is not plain).
    std::optional<const Att*> att(int varid, std::string_view name) const;
    // An attribute's values as the library gives them as doubles; empty
    // for text.
    static std::vector<double> numbers(const Att& a);

    // The values of a block (start and count per dimension) as doubles;
    // false when the library must read them (text, a block outside the
    // variable or of no cells, a block read in many small pieces, bytes
    // that cannot be read).
    bool read(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count, double* out) const;
    bool read_all(int varid, std::span<double> out) const;
    // The character at a position of a character variable; nullopt when
    // the library must answer (another type, a position outside).
    std::optional<char> char_at(int varid, std::span<const std::size_t> start) const;

private:
    ClassicFile() = default;
    // The offset of the value at start of a variable, nullopt for a
    // position outside it.
    std::optional<std::uint64_t> offset_of(int varid, std::span<const std::size_t> start) const;

    struct Var {
        VarInfo info;
        std::vector<Att> atts;
        std::uint64_t begin = 0;  // the first value's offset
    };

    std::unique_ptr<ByteSource> src_;
    std::vector<std::string> dim_names_;
    std::vector<std::uint64_t> dim_lens_;
    std::vector<Att> global_atts_;
    std::vector<Var> vars_;
};

}  // namespace track::nc
