// Libraries loaded when first needed: a symbol comes from the library, and a
// library or a symbol that is not there is a system failure naming the
// library, at the first use rather than at start-up.
#include "miscli/shared_lib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "miscli/error.h"

namespace {

TEST(SharedLib, SymbolsComeFromTheLibraryLoadedAtFirstUse) {
    miscli::SharedLib libc("libc.so.6");
    std::size_t (*length)(const char*) = nullptr;
    libc.bind(length, "strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
}

TEST(SharedLib, WhatIsNotThereIsASystemFailureNamingTheLibrary) {
    struct Case {
        const char* soname;
        const char* symbol;
        const char* reason_holds;
    } cases[] = {
        {"libtrack-no-such-library.so.7", "f", "libtrack-no-such-library.so.7"},
        {"libc.so.6", "track_no_such_symbol", "track_no_such_symbol"},
    };
    for (const Case& c : cases) {
        miscli::SharedLib lib(c.soname);
        try {
            lib.symbol(c.symbol);
            ADD_FAILURE() << c.soname << " " << c.symbol << " loaded";
        } catch (const miscli::Error& e) {
            EXPECT_EQ(e.failure(), miscli::Failure::system);
            EXPECT_EQ(e.line().rfind(std::string(" Cannot load ") + c.soname + ": ", 0), 0u) << e.line();
            EXPECT_NE(e.reason().find(c.reason_holds), std::string::npos) << e.line();
        }
    }
}

}  // namespace
