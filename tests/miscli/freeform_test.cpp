#include "miscli/freeform.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "miscli/error.h"
#include "qpl_support.h"

namespace {

// A reader over an in-memory text.
struct Mem {
    explicit Mem(const std::string& text, std::size_t capacity = miscli::FreeReader::kCapacity) {
        // A copy of every byte, NULs included.
        buf = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(buf, text.data(), text.size());
        f = fmemopen(buf, text.size(), "r");
        r = std::make_unique<miscli::FreeReader>(f, "", capacity);
    }
    ~Mem() {
        r.reset();
        std::fclose(f);
        std::free(buf);
    }
    char* buf;
    std::FILE* f;
    std::unique_ptr<miscli::FreeReader> r;
};

TEST(FreeReader, TwoIntegersAnyLayout) {
    for (const char* text : {"3,17\n", "3 17\n", "  3\n17\n", "3\r\n17\r\n", "\n\n3 ,, 17 99\n"}) {
        Mem m(text);
        EXPECT_EQ(m.r->read_int("first dive"), 3) << text;
        EXPECT_EQ(m.r->read_int("last dive"), 17) << text;
    }
}

TEST(FreeReader, EachReadStartsOnAFreshLine) {
    Mem m("1 2 3\n4\nname here  \r\n5.5\n");
    EXPECT_EQ(m.r->read_int("a"), 1);
    m.r->end_read();  // 2 and 3 are dropped with the rest of the line
    EXPECT_EQ(m.r->read_int("b"), 4);
    m.r->end_read();
    EXPECT_EQ(m.r->read_line("name"), "name here  ");
    EXPECT_EQ(m.r->read_real("x"), 5.5f);
}

TEST(FreeReader, RealForms) {
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"1.5", 1.5f},   {"-2", -2.0f},    {"+.5", 0.5f},     {"5.", 5.0f},
        {"1.5E2", 150.0f}, {"1.5d2", 150.0f}, {"-2.5D-1", -0.25f}, {"1e-60", 0.0f}, {"-1d-400", -0.0f},
    };
    for (const auto& c : cases) {
        Mem m(std::string(c.text) + "\n");
        EXPECT_EQ(m.r->read_real("x"), c.value) << c.text;
    }
}

TEST(FreeReader, RefusalsNameWhatWasExpected) {
    for (const char* text : {"abc", "1.5", "99999999999", "--1", "+", "1e"}) {
        Mem m(std::string(text) + "\n");
        EXPECT_EQ(qpltest::fatal_line([&] { m.r->read_int("the first dive"); }).rfind(
                      " Input error: expected the first dive", 0), 0u) << text;
    }
    for (const char* text : {"inf", "nan", "1e50", "1e400", "-1D400", "1.2.3", "0x10", "5e"}) {
        Mem m(std::string(text) + "\n");
        EXPECT_NE(qpltest::fatal_line([&] { m.r->read_real("a real"); }).find("expected a real"),
                  std::string::npos) << text;
    }
    Mem m("  \n");
    EXPECT_EQ(qpltest::fatal_line([&] { m.r->read_int("the skip"); }),
              " Input error: end of input while reading the skip");
    Mem e("");
    EXPECT_EQ(qpltest::fatal_line([&] { e.r->read_line("a file name"); }),
              " Input error: end of input while reading a file name");
}

TEST(FreeReader, LineCutToItsFirstCharacters) {
    const struct {
        const char* text;
        std::size_t max_len;
        const char* line;
    } cases[] = {
        {"abcdef\nnext\n", 4, "abcd"},
        {"abcd\r\nnext\n", 4, "abcd"},  // the CR is a line end, not a fifth character
        {"abc\r\nnext\n", 4, "abc"},
        {"abcd\rx\nnext\n", 4, "abcd"},
        {"abcdef", 4, "abcd"},
        {"ab\nnext\n", 0, ""},
    };
    for (const auto& c : cases) {
        Mem m(c.text);
        EXPECT_EQ(m.r->read_line("a title", c.max_len), c.line) << c.text;
        if (std::string(c.text).find("next") != std::string::npos) {
            EXPECT_EQ(m.r->read_line("the next line"), "next") << c.text;
        }
    }
    // A line longer than the buffer is skipped, not held.
    Mem big(std::string(300000, 'x') + "\n42\n", 4096);
    EXPECT_EQ(big.r->read_line("a title", 80), std::string(80, 'x'));
    EXPECT_EQ(big.r->read_int("n"), 42);
}

// An endless source without line ends (a device, a pipe) cannot keep a
// read going: whatever the read passes over ends it past the longest line,
// while values a read takes may fill a line of any length.
TEST(FreeReader, LinesPastTheLongestEndTheRead) {
    constexpr std::size_t kLong = miscli::FreeReader::kLongestLine + 10;
    const struct {
        const char* what;
        std::string text;
        std::function<void(miscli::FreeReader&)> read;
        std::string error;
    } cases[] = {
        {"a whole line", std::string(kLong, '\0'), [](auto& r) { r.read_line("the title line", 80); },
         " Input error: a line longer than 1048576 characters while reading the title line"},
        {"a name without limit", std::string(kLong, 'n'), [](auto& r) { r.read_line("the file name"); },
         " Input error: a line longer than 1048576 characters while reading the file name"},
        {"the rest of a line", "3 " + std::string(kLong, '7'),
         [](auto& r) {
             r.read_int("n");
             r.end_read();
         },
         " Input error: a line longer than 1048576 characters while reading the rest of a line"},
        {"blanks before a value", std::string(2 * kLong, ' ') + "5", [](auto& r) { r.read_int("a count"); },
         " Input error: a line longer than 1048576 characters while reading a count"},
        {"blank lines before a value", std::string(2 * kLong, '\n') + "5", [](auto& r) { r.read_int("a count"); },
         " Input error: a line longer than 1048576 characters while reading a count"},
    };
    for (const auto& c : cases) {
        Mem m(c.text);
        EXPECT_EQ(qpltest::fatal_line([&] { c.read(*m.r); }), c.error) << c.what;
    }

    // Values taken by a read may make a line of any length.
    std::string row;
    for (int i = 0; i < 300000; ++i) row += "1234.5 ";
    Mem wide(row + "\n9\n");
    std::vector<float> values(300000);
    wide.r->read_reals(values, "a depth");
    wide.r->end_read();
    EXPECT_EQ(values.back(), 1234.5f);
    EXPECT_EQ(wide.r->read_int("n"), 9);
}

TEST(FreeReader, TokenAcrossBufferRefillAndHugeToken) {
    // Values straddle the 1 MiB buffer boundary.
    std::string text;
    for (int i = 0; i < 300000; ++i) text += std::to_string(i) + (i % 7 ? " " : "\n");
    Mem m(text);
    for (int i = 0; i < 300000; ++i) ASSERT_EQ(m.r->read_int("v"), i);
    // A single token larger than the buffer is refused, not read past.
    Mem big(std::string(3u << 20, '7'));
    EXPECT_NE(qpltest::fatal_line([&] { big.r->read_real("depth"); }).find("expected depth"),
              std::string::npos);
}

// A buffer of a few bytes refills inside values, line ends and CR LF
// pairs; what is read must not change. A value as long as the buffer is
// refused with what the buffer holds.
TEST(FreeReader, TinyBufferReadsTheSame) {
    const std::string text = "Grid title, long line\r\n12 -7 1.5D2\r\n\n 3.25 , 4e1 xx\n last\n";
    for (std::size_t capacity = 6; capacity <= 12; ++capacity) {  // longest value: 5 bytes
        Mem m(text, capacity);
        miscli::FreeReader& r = *m.r;
        EXPECT_EQ(r.read_line("title", 10), "Grid title") << capacity;
        EXPECT_EQ(r.read_int("a"), 12) << capacity;
        EXPECT_EQ(r.read_int("b"), -7) << capacity;
        EXPECT_EQ(r.read_real("c"), 150.0f) << capacity;
        r.end_read();
        std::array<float, 2> row{};
        r.read_reals(row, "row");
        EXPECT_EQ(row[0], 3.25f) << capacity;
        EXPECT_EQ(row[1], 40.0f) << capacity;
        r.end_read();
        EXPECT_EQ(r.read_line("last"), " last") << capacity;
        EXPECT_TRUE(r.at_end()) << capacity;
    }
    Mem m("123456789 1\n", 4);
    EXPECT_EQ(qpltest::fatal_line([&] { m.r->read_int("n"); }), " Input error: expected n, found \"1234\"");
}

// Rows of reals come out bit for bit as the C library reads the same text,
// whichever way the reader takes them (short plain decimals have a path of
// their own). Values straddle the buffer boundary; separators vary.
TEST(FreeReader, RowsOfRealsReadExactly) {
    std::vector<std::string> tokens = {
        "0", "-0", "-0.00", "+7.25", ".5", "5.", "0.1", "0.7", "-1234.56", "9999999", "16777216",
        "16777217", "1677721.7", "1.6777217", "123456789", "1234567890", "0.000000001", "0.0000000001",
        "3.4028235e38", "1e-45", "1.5E2", "0.30000001", "2.5000001", "8388608.5", "000000012.5",
        "-70.0010", "40.0000", "33554431", "0.16777216",
    };
    std::mt19937 rnd(7);
    for (int i = 0; i < 200000; ++i) {
        std::string t = rnd() % 4 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(rnd() % 11);
        const int point = static_cast<int>(rnd() % static_cast<unsigned>(digits + 1));
        for (int k = 0; k < digits; ++k) {
            if (k == point) t += '.';
            t += static_cast<char>('0' + rnd() % 10);
        }
        if (rnd() % 50 == 0) t += "e" + std::to_string(static_cast<int>(rnd() % 20) - 10);
        tokens.push_back(t);
    }
    static const char* const kSeparators[] = {" ", ",", "\t", " , ", "\r\n", "\n", "   "};
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i) text += tokens[i] + kSeparators[rnd() % 7];
    text += "\n";

    Mem m(text);
    std::vector<float> got(tokens.size());
    std::size_t done = 0;
    while (done < got.size()) {  // in reads of varied length, as rows come
        const std::size_t n = std::min<std::size_t>(got.size() - done, 1 + rnd() % 5000);
        m.r->read_reals(std::span<float>(got.data() + done, n), "a depth");
        done += n;
    }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const float want = std::strtof(tokens[i].c_str(), nullptr);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want))
            << tokens[i] << " read as " << got[i] << ", not " << want;
    }
}

// A short number cut by the end of the data it is read from is read whole,
// and a bad token after good ones in one row is still refused.
TEST(FreeReader, RowsOfRealsAtTheEdges) {
    Mem tail("1.5 2.25 -3.125");  // no line end after the last value
    float v[3];
    tail.r->read_reals(v, "a depth");
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], 2.25f);
    EXPECT_EQ(v[2], -3.125f);
    for (const char* text : {"1.5 2.5x 3\n", "1 2 -\n", "1 2 .\n", "1 2 1.2.3\n", "1 2 5-3\n", "1 2\n"}) {
        Mem m(text);
        float w[3];
        EXPECT_NE(qpltest::fatal_line([&] { m.r->read_reals(w, "a depth of row 4"); }).find("a depth of row 4"),
                  std::string::npos) << text;
    }
}

}  // namespace
