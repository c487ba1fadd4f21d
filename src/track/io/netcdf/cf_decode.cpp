/*
 * Gathers from a variable's attributes what CfDecode needs to turn stored numbers into values.
 * cf_decode fills one CfDecode in steps, and the range step relies on the packing found before it.
 * Nothing is decoded here: an absent attribute leaves the struct's default, which lets values
 * through unchanged.
 */
#include "track/io/netcdf/cf_decode.h"

#include <netcdf.h>

#include <cctype>
#include <optional>
#include <string>

namespace track::nc {

namespace {

// The 64-bit fills round in a double: NC_FILL_INT64, -9223372036854775806, becomes -2^63. Stored
// values converted to double round the same way, so the equality test in CfDecode::masked still
// matches.
std::optional<double> default_fill(int type) {
    switch (type) {
        case NC_SHORT: return NC_FILL_SHORT;
        case NC_INT: return NC_FILL_INT;
        case NC_FLOAT: return static_cast<double>(NC_FILL_FLOAT);
        case NC_DOUBLE: return NC_FILL_DOUBLE;
        case NC_UBYTE: return NC_FILL_UBYTE;
        case NC_USHORT: return NC_FILL_USHORT;
        case NC_UINT: return NC_FILL_UINT;
        case NC_INT64: return static_cast<double>(NC_FILL_INT64);
        case NC_UINT64: return static_cast<double>(NC_FILL_UINT64);
        default: return std::nullopt;  // bytes have no default fill
    }
}

int signed_bits(int type) {
    switch (type) {
        case NC_BYTE: return 8;
        case NC_SHORT: return 16;
        case NC_INT: return 32;
        default: return 0;
    }
}

// "true" in any case, blanks around it allowed.
bool says_true(const std::optional<std::string>& text) {
    if (!text) return false;
    const auto b = text->find_first_not_of(' ');
    if (b == std::string::npos) return false;
    // For " True " b is 1 and the last non-blank is at 4, so 4 characters are kept.
    std::string word = text->substr(b, text->find_last_not_of(' ') - b + 1);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "true";
}

void read_no_data(const File& f, int varid, int type, CfDecode& d) {
    if (const auto fill = f.num_att1(varid, "_FillValue")) {
        d.no_data.push_back(*fill);
    } else if (f.fills(varid)) {
        if (const auto def = default_fill(type)) d.no_data.push_back(*def);
    }
    if (const auto missing = f.num_att(varid, "missing_value"))
        d.no_data.insert(d.no_data.end(), missing->begin(), missing->end());
}

// valid_range, else valid_min and valid_max. A range of another type than
// the stored values (that of the scale) is in unpacked units.
void read_valid_range(const File& f, int varid, int type, CfDecode& d) {
    const char* range_att = nullptr;
    // A valid_range of fewer than two values counts as absent, and valid_min and valid_max are
    // tried instead.
    if (const auto range = f.num_att(varid, "valid_range"); range && range->size() >= 2) {
        d.valid_min = (*range)[0];
        d.valid_max = (*range)[1];
        range_att = "valid_range";
    } else {
        if (const auto lo = f.num_att1(varid, "valid_min")) {
            d.valid_min = *lo;
            range_att = "valid_min";
        }
        if (const auto hi = f.num_att1(varid, "valid_max")) {
            d.valid_max = *hi;
            range_att = "valid_max";
        }
    }
    // With short data, a scale of 0.01 and a float range of 0 to 40, a stored 3000 must be tested
    // as 30; tested as 3000 it would be lost.
    if (range_att && d.packed)
        if (const auto range_type = f.att_type(varid, range_att)) d.valid_unpacked = *range_type != type;
}

}  // namespace

CfDecode cf_decode(const File& f, int varid) {
    CfDecode d;
    const int type = f.var_info(varid).type;
    const auto scale = f.num_att1(varid, "scale_factor");
    const auto offset = f.num_att1(varid, "add_offset");
    // Presence counts, not value; this must be set before read_valid_range, which reads it.
    d.packed = scale || offset;
    if (scale) d.scale = *scale;
    if (offset) d.offset = *offset;
    read_no_data(f, varid, type, d);
    read_valid_range(f, varid, type, d);
    if (says_true(f.text_att(varid, "_Unsigned"))) d.unsigned_bits = signed_bits(type);
    return d;
}

}  // namespace track::nc
