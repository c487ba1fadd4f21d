// Free-form input of whole lines and of numbers separated by blanks, commas
// or line ends, from the console or from a file, read through one large
// buffer (the bathymetry grid is tens of megabytes of numbers).
//
// A read statement takes as many values as it needs, over as many lines as
// needed; end_read() then drops the rest of its last line, so the next
// statement starts on a fresh line. A line ending in CR LF reads like one
// ending in LF. Reals may carry an E or a D exponent. Anything that is not
// the expected number, and the end of input, throw miscli::Error with one
// input-error line naming what was expected.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace miscli {

class FreeReader {
public:
    static constexpr std::size_t kCapacity = std::size_t{1} << 20;
    // No valid input has a line this long that a read passes over (a line
    // read whole, the rest of a line dropped, a run of separators): past
    // it the read ends with an input error, so an endless source without
    // line ends (a device, a pipe) cannot keep the program scanning.
    // Values a read statement takes are not counted: a grid row may hold
    // all its values on one line.
    static constexpr std::size_t kLongestLine = std::size_t{1} << 20;

    // Reads from f (through its descriptor), which stays owned by the caller. source names the input
    // in error lines ("" for the console). A value must fit in capacity bytes; tests pass a small
    // capacity to bring the buffer's edge within reach of short inputs.
    FreeReader(std::FILE* f, std::string source, std::size_t capacity = kCapacity);
    // Opens the file itself (miscli/input_file.h: a named pipe that no
    // program writes to throws); returns nullptr when it cannot be opened.
    static std::unique_ptr<FreeReader> open(const std::string& path);
    ~FreeReader();
    FreeReader(const FreeReader&) = delete;
    FreeReader& operator=(const FreeReader&) = delete;

    // One whole line from the start of the next line, without its line end;
    // only its first max_len characters are kept (the rest is skipped).
    // At the end of input: throws, naming what.
    std::string read_line(std::string_view what, std::size_t max_len = std::string::npos);
    // Like read_line, but returns false at the end of input.
    bool try_read_line(std::string& line, std::size_t max_len = std::string::npos,
                       std::string_view what = "a line");

    int read_int(std::string_view what);
    float read_real(std::string_view what);
    // Reads values.size() reals in a row (as many read_real calls, faster).
    void read_reals(std::span<float> values, std::string_view what);
    // Ends a read statement: drops the rest of the current line, if a value
    // of it was taken.
    void end_read();

    // True when no byte is left.
    bool at_end();

private:
    bool refill();                 // keeps [pos_, end_), reads more; false at EOF
    bool skip_separators();
    std::string_view next_token(std::string_view what);
    std::string_view next_token_refill(std::string_view what);  // the rest of next_token
    [[noreturn]] void fail_token(std::string_view what, std::string_view token) const;
    [[noreturn]] void fail_end(std::string_view what) const;
    [[noreturn]] void fail_long(std::string_view what) const;
    // Drops the rest of the current line; `what` names the read in the
    // error for a line beyond kLongestLine.
    void drop_line(std::string_view what);

    std::FILE* file_;
    bool owned_ = false;
    std::string source_;
    std::unique_ptr<char[]> buf_;  // cap_ bytes, then a line end kept after the data
    std::size_t cap_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool mid_line_ = false;  // a value of the current line has been taken
};

// The one reader of standard input: the dialogue and the console fallback of
// the screen device share it, so no typed-ahead answer is lost in a buffer.
FreeReader& console_in();

// Parsers used by the reader, exposed for the fixed-column readers too.
// They take a whole token and return false when it is not a number of the
// kind asked for (or does not fit a 32-bit value).
bool parse_int(std::string_view token, int& value);
bool parse_real(std::string_view token, float& value);

}  // namespace miscli
