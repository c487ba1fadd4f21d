// Console lines held while some work runs: they reach standard output in
// their order at release, and never when the hold ends without one (the
// work failed).
#include "miscli/console_hold.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "miscli/conout.h"

namespace {

TEST(ConsoleHold, LinesAppearAtReleaseOrNever) {
    ::testing::internal::CaptureStdout();
    miscli::put_line(" before");
    {
        miscli::ConsoleHold hold;
        miscli::put_line(" title");
        std::printf(" unflushed");
        std::fputc('\n', stdout);
        hold.release();
    }
    try {
        miscli::ConsoleHold hold;
        miscli::put_line(" never shown");
        throw std::runtime_error("the work failed");
    } catch (const std::runtime_error&) {
    }
    miscli::put_line(" after");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " before\n title\n unflushed\n after\n");
}

}  // namespace
