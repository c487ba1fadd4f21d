// Fixed-column input: numeric fields cut from a line by column, and a line
// source that keeps only the leading columns of each line of a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace track::fixed {

// Integer field: blanks anywhere are ignored, an all-blank field is 0, an
// optional sign may lead. False for any other character, a sign without
// digits, or a value outside the 32-bit range.
bool parse_int(std::string_view field, int& value);

// Real field with d implied decimals: blanks are ignored and an all-blank
// field is 0. Form: [sign] digits [. digits] [exponent], the exponent being
// E, e, D or d with an optional sign, or a bare sign ("1.5+3"), followed by
// digits. Without a decimal point the last d mantissa digits are the
// fraction. False for any other character, a missing mantissa or exponent
// digit, or a magnitude too large for a float; a value too small for one
// reads as zero.
bool parse_real(std::string_view field, int d, float& value);

// Whether parse_real(field, d, ...) would accept the field, without
// converting it: the form, and a magnitude too large for a float (told
// from the position of the leading digit; only a value between 1E38 and
// 1E39 is converted to tell).
bool check_real(std::string_view field, int d);

// Columns first..first+width-1 (1-based) of a line; the part beyond the end
// of the line is left out, which reads the same as blank padding.
inline std::string_view field(std::string_view line, int first, int width) {
    const auto start = static_cast<std::size_t>(first - 1);
    if (first < 1 || width <= 0 || start >= line.size()) return {};
    return line.substr(start, static_cast<std::size_t>(width));
}

// Lines of a file, cut to their first kKeptColumns columns: a line of any
// length, with any bytes, costs only its scan. A CR that ends a kept line is
// dropped. A last line without a line end still counts as a line. A line
// longer than kLongestLine is an error (an endless source without line
// ends, such as a device or a pipe, would otherwise be scanned forever).
class LineSource {
public:
    static constexpr std::size_t kKeptColumns = 128;
    static constexpr std::size_t kLongestLine = std::size_t{1} << 20;
    // What next() found: a line, the end of the file, or a failure.
    enum class Status { line, end, error };

    explicit LineSource(std::FILE* f) : file_(f) {}
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    // Reads the next line. End: no byte was left. Error: the stream failed,
    // or the line goes on past kLongestLine.
    Status next();
    // The kept columns of the line last read.
    std::string_view line() const { return {line_.data(), len_}; }

private:
    bool refill();  // false at end of input or on a stream error

    std::FILE* file_;
    std::array<char, 1 << 16> buf_;
    std::size_t pos_ = 0, end_ = 0;
    std::array<char, kKeptColumns> line_;
    std::size_t len_ = 0;
};

}  // namespace track::fixed
