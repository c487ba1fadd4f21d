// Numbers as the files write them: the rounding of each form, the sign of
// a zero, trailing zeros, the shortest text that reads back, very large
// and small values, values not finite.
#include "miscli/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Case {
    double value;
    int decimals;
    const char* text;
};

TEST(FixedText, ExactlySoManyDecimalsRoundedFromTheBinaryValue) {
    const Case cases[] = {
        {2.5, 2, "2.50"},
        {12.3456, 3, "12.346"},
        {0.125, 2, "0.12"},   // exactly halfway: to the even digit
        {2.675, 2, "2.67"},   // held as 2.67499999...
        {-0.125, 2, "-0.12"},
        {-0.004, 2, "0.00"},  // rounds to zero: no minus sign
        {-0.0, 1, "0.0"},
        {-0.0, 0, "0"},
        {-7.0, 0, "-7"},
        {1e20, 0, "100000000000000000000"},
        {1e-300, 5, "0.00000"},
        {kInf, 2, "inf"},
        {-kInf, 2, "-inf"},
        {kNan, 2, "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(miscli::fixed_text(c.value, c.decimals), c.text) << c.value;

    // The largest double whole: its 309 digits.
    const std::string largest = miscli::fixed_text(-std::numeric_limits<double>::max(), 2);
    EXPECT_EQ(largest.size(), 313u);
    EXPECT_EQ(largest.substr(0, 18), "-17976931348623157");
    EXPECT_EQ(largest.substr(largest.size() - 9), "858368.00");
}

TEST(TrimmedText, AtMostSoManyDecimalsWithoutTrailingZeros) {
    const Case cases[] = {
        {12.30, 2, "12.3"},
        {-4.0, 2, "-4"},
        {100.0, 0, "100"},  // the zeros of a whole number stay
        {1200.0, 3, "1200"},
        {-2.05, 5, "-2.05"},
        {0.5, 0, "0"},  // halfway: to the even digit
        {1.5, 0, "2"},
        {-0.001, 2, "0"},
        {-0.0, 3, "0"},
        {1e-7, 5, "0"},
        {72000.125, 3, "72000.125"},
        {1e40, 1, "10000000000000000303786028427003666890752"},
        {kNan, 2, "0"},
        {kInf, 2, "0"},
        {-kInf, 0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(miscli::trimmed_text(c.value, c.decimals), c.text) << c.value;
}

TEST(ShortestText, ReadsBackAsTheSameFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {365.9f, "365.9"},
        {0.1f, "0.1"},
        {16777216.0f, "16777216"},
        {-0.0f, "-0"},
        {1e-45f, "1e-45"},
        {3.4028235e38f, "3.4028235e+38"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(miscli::shortest_text(c.value), c.text) << c.text;
    EXPECT_EQ(miscli::shortest_text(std::nanf("")), "nan");
}

TEST(NumberText, TheShortestTextThatReadsBackAsTheSameDouble) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        // A float of the table as its shortest decimal reads, and as the
        // double it widens to: two values, each its own shortest text.
        {43.525, "43.525"},
        {static_cast<double>(43.525f), "43.525001525878906"},
        {0.1, "0.1"},
        {201.02777777777777, "201.02777777777777"},
        {-70.5, "-70.5"},
        {6.0, "6"},
        {-0.0, "0"},  // a zero has no sign
        {0.0, "0"},
        {123456789.0, "123456789"},
        {1e30, "1e+30"},
        {-1.5e-7, "-1.5e-07"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {kNan, ""},
        {kInf, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(miscli::number_text(c.value), c.text) << c.text;
        if (std::isfinite(c.value) && c.value != 0.0) {
            EXPECT_EQ(std::strtod(c.text, nullptr), c.value) << c.text;
        }
    }
}

TEST(Rounded, TheDoubleAColumnOfSoManyDecimalsHolds) {
    const Case cases[] = {
        {201.02777777777777, 5, "201.02778"},  // 00:40 on day 201
        {2.0124999, 3, "2.012"},
        {-0.004, 2, "0"},  // a zero has no sign
        {1e30, 2, "1e+30"},
        {kInf, 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(miscli::number_text(miscli::rounded(c.value, c.decimals)), c.text) << c.value;
    EXPECT_FALSE(std::signbit(miscli::rounded(-0.0, 1)));
}

TEST(ColumnText, FixedDecimalsWhereTheDoubleResolvesThemElseTheShortestText) {
    const Case cases[] = {
        {201.02777777777777, 5, "201.02778"},
        {2.01, 3, "2.010"},  // the column's decimals, honest to the last
        {153.43494882292202, 1, "153.4"},
        {-0.004, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {99999999999.99998, 5, "99999999999.99998"},  // spacing 1.5e-5: still resolved
        {1e15 + 0.25, 3, "1000000000000000.2"},         // spacing 0.125: shortest
        {1e30, 2, "1e+30"},                             // not 31 digits, 14 of them noise
        {-3.4028234663852886e38, 1, "-3.4028234663852886e+38"},
        {kNan, 2, ""},
        {-kInf, 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(miscli::column_text(c.value, c.decimals), c.text) << c.value;
}

TEST(AppendThousandths, WholeAndThousandthsWithoutTrailingZeros) {
    const struct {
        long long thousandths;
        const char* text;
    } cases[] = {
        {0, "0"},
        {12500, "12.5"},
        {-3000, "-3"},
        {7, "0.007"},
        {-70, "-0.07"},
        {1000001, "1000.001"},
        {999999999999, "999999999.999"},
        {LLONG_MIN, "-9223372036854775.808"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        miscli::append_thousandths(out, c.thousandths);
        EXPECT_EQ(out, std::string("x") + c.text) << c.thousandths;
    }
}

TEST(HexByte, TwoLowercaseDigitsOfAByteHeldInRange) {
    const struct {
        long byte;
        const char* text;
    } bytes[] = {{0, "00"}, {9, "09"}, {171, "ab"}, {255, "ff"}, {-5, "00"}, {300, "ff"}};
    for (const auto& b : bytes) {
        std::string out = "#";
        miscli::append_hex_byte(out, b.byte);
        EXPECT_EQ(out, std::string("#") + b.text) << b.byte;
    }

    const struct {
        float component;
        long byte;
    } components[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 128}, {0.2f, 51}, {0.749f, 191}, {-1.0f, 0}, {2.0f, 255}};
    for (const auto& c : components) EXPECT_EQ(miscli::unit_byte(c.component), c.byte) << c.component;
}

}  // namespace
