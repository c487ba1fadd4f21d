#include "track/io/text/fixed_fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fixed_reference.h"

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

// check_real accepts exactly what parse_real reads, without a value. The
// edges: a leading digit 38, 39 or 40 places before the point (from
// 1E39 up nothing fits a float; between 1E38 and 1E39 it depends), the
// implied decimals moving it, and exponents past the point where they
// saturate.
TEST(FixedReal, CheckAcceptsWhatParseReads) {
    struct Case {
        const char* field;
        int d;
        bool ok;
    } cases[] = {
        {"   15.416", 3, true},   {"  -0.125", 3, true},  {"    7", 3, true},    {"", 1, true},
        {"  - 1 2 . 5", 1, true}, {"1.5E2", 1, true},     {"1.5-2", 1, true},   {" 1.2.3", 1, false},
        {"12a", 1, false},        {"1E", 1, false},       {"+", 1, false},      {"\t1", 1, false},
        {"9.99E37", 1, true},     {"1.0E38", 1, true},    {"3.4028235E38", 1, true},
        {"3.40282356E38", 1, true},  // rounds down to the largest float
        {"3.40282357E38", 1, false}, {"9.9E38", 1, false},  {"1E39", 0, false},   {"1E39", 1, true},
        {"0.001E42", 1, false},   {"0.001E41", 1, true},  {"34028235", 0, true}, {"35E37", 0, false},
        {"35E37", 1, true},
        {"340282357000000000000000000000000000000", 0, false},
        {"340282347000000000000000000000000000000", 0, true},
        {"340282357000000000000000000000000000000", 1, true},
        {"0000000000000000000000000000000000000000000001", 0, true},
        {"1E-50", 0, true},       {"0E999", 0, true},     {"1E999999", 0, false}, {"1E1000000", 0, false},
        {"1E99999999999", 0, false}, {"1E-99999999999", 0, true}, {"-1.0E39", 1, false},
    };
    for (const auto& c : cases) {
        float v = 0.0f;
        EXPECT_EQ(track::fixed::check_real(c.field, c.d), c.ok) << '"' << c.field << "\" d=" << c.d;
        EXPECT_EQ(parse_real(c.field, c.d, v), c.ok) << '"' << c.field << "\" d=" << c.d;
    }
}

// The fields are read in place; the long way (digits copied into strings,
// std::from_chars over the rebuilt text) defines every answer and value.
void expect_as_the_long_way(std::string_view f, int d) {
    int i = 7, ri = 7;
    ASSERT_EQ(parse_int(f, i), fixed_reference::parse_int(f, ri)) << '"' << f << '"';
    ASSERT_EQ(i, ri) << '"' << f << '"';
    float v = 7.0f, rv = 7.0f;
    const bool ok = fixed_reference::parse_real(f, d, rv);
    ASSERT_EQ(parse_real(f, d, v), ok) << '"' << f << "\" d=" << d;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(rv)) << '"' << f << "\" d=" << d;
    ASSERT_EQ(track::fixed::check_real(f, d), ok) << '"' << f << "\" d=" << d;
}

TEST(FixedFields, EveryShortFieldReadsAsTheLongWay) {
    // Every field of up to 5 characters from these, with no, one and
    // several implied decimals.
    constexpr std::string_view kAlphabet = " 019.-+Ed";
    std::string f;
    std::vector<std::size_t> at;
    for (std::size_t len = 0; len <= 5; ++len) {
        at.assign(len, 0);
        for (;;) {
            f.clear();
            for (std::size_t k : at) f += kAlphabet[k];
            for (int d : {0, 1, 3, 7}) expect_as_the_long_way(f, d);
            std::size_t k = 0;
            while (k < len && ++at[k] == kAlphabet.size()) at[k++] = 0;
            if (k == len) break;
        }
    }
}

TEST(FixedFields, LongerFieldsReadAsTheLongWay) {
    // Numbers built of parts, blanks strewn in, now and then a stray
    // character; exponents around the ends of a float's range and past
    // where they saturate.
    std::mt19937 rnd(20260611);
    auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
    auto digits = [&](int most) {
        std::string s(static_cast<std::size_t>(pick(most + 1)), '0');
        for (char& c : s) c = pick(3) == 0 ? '0' : static_cast<char>('0' + pick(10));
        return s;
    };
    const char* const exponents[] = {"37", "38", "39", "40", "45", "46", "999999", "1000000", "99999999999", "1"};
    for (int n = 0; n < 200000; ++n) {
        std::string f;
        if (pick(3) == 0) f += pick(2) ? '-' : '+';
        f += digits(12);
        if (pick(2)) f += '.' + digits(12);
        if (pick(2)) {
            f += "EeDd+-"[pick(6)];
            if (pick(2)) f += pick(2) ? '-' : '+';
            f += pick(3) ? std::string(exponents[pick(10)]) : digits(3);
        }
        for (int b = pick(4); b > 0; --b) f.insert(static_cast<std::size_t>(pick(static_cast<int>(f.size()) + 1)), 1, ' ');
        static constexpr char kStray[] = {'x', '.', 'E', '-', '\0'};
        if (!f.empty() && pick(20) == 0) f[static_cast<std::size_t>(pick(static_cast<int>(f.size())))] = kStray[pick(5)];
        expect_as_the_long_way(f, pick(12));
        if (HasFatalFailure()) return;
    }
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
