// The one cleaning of every printed line: bytes a terminal would obey as
// commands become '?', text in any encoding passes.
#include <gtest/gtest.h>

#include <string>

#include "miscli/console.h"

namespace {

TEST(TerminalText, ControlsBecomeQuestionMarks) {
    const struct {
        std::string in, out;
    } cases[] = {
        {" Plain title, 0.01 degree", " Plain title, 0.01 degree"},
        {"\x1b]0;title\x07", "?]0;title?"},                 // OSC: retitles the window
        {"\x1b[2J\x1b[H", "?[2J?[H"},                       // clears the screen
        {std::string("a\0b", 3), "a?b"},                    // NUL
        {"line\rover\nnext\x7f", "line?over?next?"},        // CR, LF, DEL
        {"tab\there", "tab\there"},                         // a tab moves nothing
        {"\xc2\x9b" "31m", "?31m"},                          // C1 CSI as UTF-8
        {"\x9b" "31m", "?31m"},                              // C1 CSI as a raw byte
        {"\xc2\x85" "x", "?x"},                              // NEL as UTF-8
        {"\xc2\x80" "x", "?x"},                              // U+0080, the first C1 control
        {"\xc2\x9f" "x", "?x"},                              // U+009F, the last
        {"\x80\x9f" "x", "??x"},                             // both as raw bytes
        {"M\xc3\xa9t\xc3\xa9o \xe2\x80\x94 \xf0\x9f\x8c\x8a", "M\xc3\xa9t\xc3\xa9o \xe2\x80\x94 \xf0\x9f\x8c\x8a"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},                    // U+00A0 is no control
        {"Latin-1 caf\xe9", "Latin-1 caf\xe9"},              // not UTF-8, no control
        {"\xc2", "\xc2"},                                    // a cut sequence at the end
    };
    for (const auto& c : cases) EXPECT_EQ(miscli::terminal_text(c.in), c.out) << c.in;
}

}  // namespace
