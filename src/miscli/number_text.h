// Numbers as the program's files write them, each form written here once:
// fixed decimals (tables, KML), at most so many decimals (the web page's
// drawing), the shortest text of a float or double (a value as the file
// that gave it wrote it; a number for other programs), whole thousandths
// (the PDF writer, millions of them, so inline) and two hex digits of a
// byte (colours).
#pragma once

#include <string>

namespace miscli {

// value with exactly `decimals` decimals, rounded to nearest from its
// binary value ("2.50", "-0.13"); a value that rounds to zero has no minus
// sign ("0.00"). A value not finite as std::to_chars writes it ("inf",
// "-inf", "nan").
std::string fixed_text(double value, int decimals);

// value with at most `decimals` decimals: trailing zeros and a bare point
// dropped ("12.3", "-4", "0"); "0" for a value not finite.
std::string trimmed_text(double value, int decimals);

// The shortest text that reads back as the same float: "365.9", not
// 365.899993896484375.
std::string shortest_text(float value);

// A number for other programs (CSV, GeoJSON, KML, the web page): the
// shortest text that reads back as the same double ("43.525", "1e+30",
// "123456789"), as std::to_chars chooses it; a zero without a sign ("0"
// for -0.0). "" for a value not finite, which no such file holds.
std::string number_text(double value);

// The double nearest to value with `decimals` decimals (the number
// fixed_text writes), a zero positive: what a column of that many
// decimals holds. A value not finite stays as it is.
double rounded(double value, int decimals);

// A number of a column of `decimals` decimals: fixed_text where the
// double resolves those decimals (its spacing there no coarser than the
// last decimal: "2.010" km, "201.02778"), else number_text (1e30 is
// "1e+30", not 31 digits of which 14 say nothing). "" when not finite.
std::string column_text(double value, int decimals);

// Appends thousandths / 1000 with trailing zeros and a bare point dropped:
// 12500 -> "12.5", -3000 -> "-3", 7 -> "0.007".
inline void append_thousandths(std::string& out, long long thousandths) {
    unsigned long long m = static_cast<unsigned long long>(thousandths);
    if (thousandths < 0) {
        out += '-';
        m = 0 - m;
    }
    char buf[32];
    char* end = buf + sizeof buf;
    char* at = end;
    unsigned long long frac = m % 1000;
    if (frac != 0) {
        int digits = 3;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        for (; digits > 0; --digits) {
            *--at = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        *--at = '.';
    }
    unsigned long long whole = m / 1000;
    do {
        *--at = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    out.append(at, end);
}

// Appends byte, held within 0..255, as two lowercase hex digits.
inline void append_hex_byte(std::string& out, long byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const long b = byte < 0 ? 0 : byte > 255 ? 255 : byte;
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
}

// A colour component (0..1) as a byte: held within 0..1, times 255 in
// single precision, rounded to nearest.
long unit_byte(float component);

}  // namespace miscli
