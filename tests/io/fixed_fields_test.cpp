#include "track/io/text/fixed_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using track::fixed::parse_int;
using track::fixed::parse_real;

TEST(FixedInt, Forms) {
    struct Case {
        const char* field;
        int value;
    } cases[] = {
        {"  12", 12},        {" -12", -12},   {"- 12", -12},  {"1 2 ", 12},  {"+7", 7},
        {"    ", 0},         {"", 0},         {"0000000012", 12},
        {"2147483647", 2147483647},           {"-2147483648", std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases) {
        int v = -1;
        EXPECT_TRUE(parse_int(c.field, v)) << '"' << c.field << '"';
        EXPECT_EQ(v, c.value) << '"' << c.field << '"';
    }
}

TEST(FixedInt, Refusals) {
    for (const char* field : {"+", " - ", "12-", "1.0", "1e2", "1a", "--1", "2147483648",
                              "9999999999", "\t12", "x"}) {
        int v = 0;
        EXPECT_FALSE(parse_int(field, v)) << '"' << field << '"';
    }
    int v = 0;
    EXPECT_FALSE(parse_int(std::string_view("1\0" "2", 3), v));
    EXPECT_FALSE(parse_int("\xc3\xa9", v));
}

TEST(FixedReal, Forms) {
    struct Case {
        const char* field;
        int d;
        float value;
    } cases[] = {
        // a decimal point governs
        {"  12.5", 1, 12.5f},
        {" 1.25", 1, 1.25f},
        {"-70.12345", 5, -70.12345f},
        {"5.", 3, 5.0f},
        {".5", 3, 0.5f},
        // no point: the last d digits are the fraction
        {"   125", 1, 12.5f},
        {" -6512345", 5, -65.12345f},
        {"5", 3, 0.005f},
        {"-5", 3, -0.005f},
        {"125E1", 1, 125.0f},
        {"7", 0, 7.0f},
        // blanks anywhere, all blank is zero
        {"- 1 2 . 5", 1, -12.5f},
        {"      ", 1, 0.0f},
        {"", 3, 0.0f},
        // exponents: letter E or D in either case, or a bare sign
        {"1.5E2", 1, 150.0f},
        {"1.5e+2", 1, 150.0f},
        {"1.5D2", 1, 150.0f},
        {"1.5d-1", 1, 0.15f},
        {"1.5+3", 1, 1500.0f},
        {"1.5-2", 1, 0.015f},
        {"2.5E 1", 1, 25.0f},
        // the limits of a float
        {"3.4E38", 1, 3.4e38f},
        {"3.4028235E38", 1, std::numeric_limits<float>::max()},
        {"1E-50", 1, 0.0f},
        {"0E999", 1, 0.0f},
        // correctly rounded, not accumulated digit by digit
        {"0.1", 1, 0.1f},
        {"16777217", 0, 16777216.0f},
    };
    for (const auto& c : cases) {
        float v = -1.0f;
        EXPECT_TRUE(parse_real(c.field, c.d, v)) << '"' << c.field << '"';
        EXPECT_EQ(v, c.value) << '"' << c.field << '"';
    }
}

TEST(FixedReal, Refusals) {
    for (const char* field : {"+", "-", ".", "-.", "E5", "1E", "1E+", "1.5-", "1.2.3", "1e5e",
                              "--1", "1 -2 -3", "nan", "inf", "0x10", "12a", "3.5E38", "-1.0E39",
                              "1E99999999999", "\t1.0", "1,5"}) {
        float v = 0.0f;
        EXPECT_FALSE(parse_real(field, 1, v)) << '"' << field << '"';
    }
    float v = 0.0f;
    EXPECT_FALSE(parse_real(std::string_view("1.\0" "5", 4), 1, v));
    EXPECT_FALSE(parse_real("\xff" "1.5", 1, v));
}

TEST(FixedField, ShortLinesReadAsBlankPadded) {
    using track::fixed::field;
    EXPECT_EQ(field("abcdef", 2, 3), "bcd");
    EXPECT_EQ(field("abcdef", 5, 4), "ef");
    EXPECT_EQ(field("abcdef", 7, 4), "");
    EXPECT_EQ(field("abcdef", 0, 4), "");
}

// A line source over an in-memory text.
struct Mem {
    explicit Mem(const std::string& text) : data(text) {
        f = fmemopen(data.data(), data.size(), "rb");
    }
    ~Mem() { std::fclose(f); }
    std::string data;
    std::FILE* f;
};

std::vector<std::string> all_lines(const std::string& text) {
    Mem m(text);
    track::fixed::LineSource src(m.f);
    std::vector<std::string> out;
    while (src.next() == track::fixed::LineSource::Status::line) out.emplace_back(src.line());
    return out;
}

TEST(LineSource, LineEnds) {
    using V = std::vector<std::string>;
    EXPECT_EQ(all_lines(""), V{});
    EXPECT_EQ(all_lines("a\nb"), (V{"a", "b"}));         // last line without a line end
    EXPECT_EQ(all_lines("a\n\nb\n"), (V{"a", "", "b"}));  // an empty line is a line
    EXPECT_EQ(all_lines("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(all_lines("a\rb\n"), (V{"a\rb"}));          // only a CR that ends the line goes
    EXPECT_EQ(all_lines(std::string("n\0ul\n", 5)), (V{std::string("n\0ul", 4)}));
}

TEST(LineSource, LongLinesKeepTheirLeadingColumns) {
    const std::size_t keep = track::fixed::LineSource::kKeptColumns;
    // Lines far longer than the read buffer, then a short one after them.
    std::string big(track::fixed::LineSource::kLongestLine - 1, 'x');
    big[0] = '1';
    const auto lines = all_lines(big + "\n" + big + "\r\nshort\r\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1" + std::string(keep - 1, 'x'));
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[2], "short");
    // A line of exactly the kept width still loses its CR.
    EXPECT_EQ(all_lines(std::string(keep - 1, 'y') + "\r\n")[0], std::string(keep - 1, 'y'));
}

// An endless source without line ends (a device, a pipe) must not be
// scanned forever: a line past the longest is an error, whatever its bytes.
TEST(LineSource, ALinePastTheLongestIsAnError) {
    for (const char fill : {'\0', 'x', ' '}) {
        const std::string text = "first\n" + std::string(track::fixed::LineSource::kLongestLine + 1, fill) + "\n";
        std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
        ASSERT_NE(f, nullptr);
        track::fixed::LineSource src(f);
        EXPECT_EQ(src.next(), track::fixed::LineSource::Status::line);
        EXPECT_EQ(src.next(), track::fixed::LineSource::Status::error) << int{fill};
        std::fclose(f);
    }
}

TEST(LineSource, ReadFailureIsReportedNotTakenForTheEnd) {
    std::FILE* dir = std::fopen("/", "rb");
    ASSERT_NE(dir, nullptr);
    track::fixed::LineSource src(dir);
    EXPECT_EQ(src.next(), track::fixed::LineSource::Status::error);
    std::fclose(dir);
}

}  // namespace
