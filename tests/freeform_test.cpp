/*
 * Checks how a free-format reader takes integers, reals and whole lines from a stream, and how it
 * words its refusals. Each case wraps its text in an in-memory stream, reads values in order and
 * compares them, or passes a failing read to a helper that turns the thrown error into its
 * message. Successive number reads carry on through the same line until end_read drops what is
 * left of it, so the order of calls is part of what is tested.
 */
#include "miscli/freeform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "miscli/fatal.h"

namespace {

// A reader over an in-memory text.
struct Mem {
    explicit Mem(const std::string& text) {
        // The stream reads from this copy, so the text passed in may be a temporary.
        f = fmemopen(buf = strdup(text.c_str()), text.size(), "r");
        r = std::make_unique<miscli::FreeReader>(f, "");
    }
    ~Mem() {
        // The reader goes before its stream, and the stream before the buffer it reads from.
        r.reset();
        std::fclose(f);
        std::free(buf);
    }
    char* buf;
    std::FILE* f;
    std::unique_ptr<miscli::FreeReader> r;
};

// A call that throws nothing yields "<no error>", which no expected message matches, so a missing
// refusal fails the test.
std::string fatal_line(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const miscli::Fatal& e) {
        return e.line();
    }
    return "<no error>";
}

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
    // 1e-60 is below the smallest float and reads as zero; -0.0f equals 0.0f, so the sign of the
    // last case is not checked.
    for (const auto& c : cases) {
        Mem m(std::string(c.text) + "\n");
        EXPECT_EQ(m.r->read_real("x"), c.value) << c.text;
    }
}

TEST(FreeReader, RefusalsNameWhatWasExpected) {
    for (const char* text : {"abc", "1.5", "99999999999", "--1", "+", "1e"}) {
        Mem m(std::string(text) + "\n");
        EXPECT_EQ(fatal_line([&] { m.r->read_int("the first dive"); }).rfind(
                      " Input error: expected the first dive", 0), 0u) << text;
    }
    // 1e50 fits a double but not a float; 1e400 fits neither.
    for (const char* text : {"inf", "nan", "1e50", "1e400", "-1D400", "1.2.3", "0x10", "5e"}) {
        Mem m(std::string(text) + "\n");
        EXPECT_NE(fatal_line([&] { m.r->read_real("a real"); }).find("expected a real"),
                  std::string::npos) << text;
    }
    Mem m("  \n");
    EXPECT_EQ(fatal_line([&] { m.r->read_int("the skip"); }),
              " Input error: end of input while reading the skip");
    Mem e("");
    EXPECT_EQ(fatal_line([&] { e.r->read_line("a file name"); }),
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
        // The characters cut off must not turn up in the next read.
        if (std::string(c.text).find("next") != std::string::npos) {
            EXPECT_EQ(m.r->read_line("the next line"), "next") << c.text;
        }
    }
    // A line longer than the buffer is skipped, not held.
    Mem big(std::string(3u << 20, 'x') + "\n42\n");
    EXPECT_EQ(big.r->read_line("a title", 80), std::string(80, 'x'));
    EXPECT_EQ(big.r->read_int("n"), 42);
}

TEST(FreeReader, TokenAcrossBufferRefillAndHugeToken) {
    // Values straddle the 1 MiB buffer boundary.
    std::string text;
    // Lines end after multiples of 7. Byte 1048576 falls inside 165669, after "165", so a token
    // split at the refill would read as 165 and 669.
    for (int i = 0; i < 300000; ++i) text += std::to_string(i) + (i % 7 ? " " : "\n");
    Mem m(text);
    for (int i = 0; i < 300000; ++i) ASSERT_EQ(m.r->read_int("v"), i);
    // A single token larger than the buffer is refused, not read past.
    Mem big(std::string(3u << 20, '7'));
    EXPECT_NE(fatal_line([&] { big.r->read_real("depth"); }).find("expected depth"),
              std::string::npos);
}

}  // namespace
