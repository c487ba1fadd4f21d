// The screen device through the scripted window kit: what each drawing
// call asks of the window, and the operator's answers in prompts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orientation_support.h"
#include "qpl_support.h"
#include "miscli/error.h"
#include "qpl/colour.h"
#include "qpl/fill.h"
#include "qpl/devices/kit.h"
#include "qpl/plot.h"
#include "kit_scripted.h"

namespace {

using Calls = std::vector<std::string>;

// The second field tells which window a message belongs to: 0 is the plot's own, and the close
// test below uses 1 for another.
constexpr qpl::KitMessage key(int c) { return {qpl::kMsgKey, 0, c}; }
constexpr qpl::KitMessage kMouse{qpl::kMsgMouse, 0, 0};
constexpr qpl::KitMessage kClose{qpl::kMsgClose, 0, 0};

// A screen plot on a scripted window; calls() are the kit calls made after
// the window was opened.
class Screen : public ::testing::Test {
protected:
    // The opening call is checked and then dropped here, so each test compares only the calls it
    // causes itself.
    void SetUp() override {
        ASSERT_TRUE(plot.plopen(qpl::DeviceKind::screen, orient()));
        ASSERT_EQ(kit.calls, Calls{"open_window"});
        kit.calls.clear();
    }
    // Also right for tests that have closed the window already: closing with nothing open makes no
    // kit call.
    void TearDown() override {
        plot.plclosnow();
    }
    virtual qpl::Orientation orient() const { return qpltest::kPortrait; }
    Calls take() {
        // A vector that has been moved from holds unspecified contents, so it is cleared
        // explicitly before the next calls are recorded.
        Calls c = std::move(kit.calls);
        kit.calls.clear();
        return c;
    }
    // The kit must stay declared before the plot, which keeps a pointer to it: members are
    // destroyed in reverse order, so the plot goes first.
    qpltest::ScriptedKit kit;
    qpl::Plot plot{&kit};  // the context whose window kit is the scripted one
};

// The override takes effect because SetUp asks for the orientation after construction; a call from
// the base constructor would still get portrait.
class LandscapeScreen : public Screen {
    qpl::Orientation orient() const override { return qpltest::kLandscape; }
};

TEST_F(Screen, PortraitPageIsTurnedOntoTheFrame) {
    plot.ploti(0.0f, 0.0f, 3);   // bottom left of the page: top left of the window
    plot.ploti(8.0f, 10.0f, 2);  // top right of the page: bottom right of the window
    plot.ploti(1.0f, 2.0f, 2);
    plot.ploti(1.0f, 2.0f, 1);  // other pen codes: nothing
    // A page point (x, y) lands at (y, 8 - x) in the window, so (1, 2) becomes 2 and 8 - 1 = 7.
    EXPECT_EQ(take(), (Calls{"move_to 0 8", "line_to 10 0", "line_to 2 7"}));
}

TEST_F(LandscapeScreen, LandscapePageIsTheFrame) {
    plot.ploti(0.0f, 0.0f, 3);
    plot.ploti(10.0f, 8.0f, 2);
    plot.ploti(-1.0f, 20.0f, 2);  // unclamped on the screen
    EXPECT_EQ(take(), (Calls{"move_to 0 0", "line_to 10 8", "line_to -1 20"}));
}

TEST_F(Screen, LineWidthReachesTheWindow) {
    plot.linwid(20);
    EXPECT_EQ(take(), Calls{"set_line_width 20"});
}

TEST_F(Screen, ColourNumbers) {
    plot.defcol(6);
    // Defining the table asks nothing of the window; a colour reaches it only when one is
    // selected.
    EXPECT_TRUE(take().empty());
    // The number sent is red + 256 * green + 65536 * blue, each 0 to 255. Index 1, full blue, is
    // 255 * 65536 = 16711680, and index 4 is 255 + 256 * 204 = 52479. Index -1 gives white, as 7
    // does.
    struct Case {
        int ic;
        const char* call;
    } cases[] = {
        {0, "set_colour 0"},       {1, "set_colour 16711680"}, {2, "set_colour 16776960"},
        {3, "set_colour 65280"},   {4, "set_colour 52479"},    {5, "set_colour 255"},
        {6, "set_colour 16711935"}, {7, "set_colour 16777215"}, {-1, "set_colour 16777215"},
    };
    for (const Case& c : cases) {
        plot.color(c.ic);
        EXPECT_EQ(take(), Calls{c.call}) << c.ic;
    }
    plot.defcol(13);
    plot.color(24);  // (0.25, 0, 0.5): 64 + 65536 * 128
    plot.color(14);  // (0, 0.25, 0.5): 256 * 64 + 65536 * 128
    EXPECT_EQ(take(), (Calls{"set_colour 8388672", "set_colour 8404992"}));
}

TEST_F(Screen, GreyNumbers) {
    // The limits count darkness: a level's intensity is one minus its value, so three levels from
    // 0.5 to 0 give 0.5, 0.75 and 1. A grey repeats one byte three times, hence the factor 65793 =
    // 1 + 256 + 65536. Index 0 is white here, while indexes outside the ramp are black.
    plot.defgray(3, 0.5f, 0.0f);
    EXPECT_TRUE(take().empty());
    struct Case {
        int ig;
        const char* call;
    } cases[] = {
        {1, "set_colour 8421504"},  // 128 * 65793 (127.5 goes up)
        {2, "set_colour 12566463"},  // 191 * 65793
        {3, "set_colour 16777215"}, {0, "set_colour 16777215"}, {4, "set_colour 0"}, {-1, "set_colour 0"},
    };
    for (const Case& c : cases) {
        plot.gray(c.ig);
        EXPECT_EQ(take(), Calls{c.call}) << c.ig;
    }
    // Intensities outside 0..1 stay within one byte.
    plot.defgray(2, 1.5f, -0.5f);
    // One minus 1.5 is -0.5, held at 0 for black; one minus -0.5 is 1.5, held at 1 for white.
    plot.gray(1);
    plot.gray(2);
    EXPECT_EQ(take(), (Calls{"set_colour 0", "set_colour 16777215"}));
}

TEST_F(Screen, Fills) {
    plot.shaderect(1.0f, 2.0f, 3.0f, 4.0f);
    const std::vector<float> two{1.0f, 2.0f};
    plot.shade(two, two);  // encloses nothing: not drawn
    const std::vector<float> x{-5.0f, 1.0f, 30.0f}, y{0.0f, 12.0f, 1.0f};
    plot.shade(x, y);  // off the page: passed on as it is
    // The corners are turned like any point, (x, y) to (y, 8 - x). The rectangle starts at page
    // (1, 2), goes up its left edge to (1, 4), shown as 4 7, and then round. In the triangle (30,
    // 1) becomes 1 and 8 - 30 = -22.
    EXPECT_EQ(take(), (Calls{"fill_polygon 2 7 4 7 4 5 2 5", "fill_polygon 0 13 12 7 1 -22"}));
}

TEST_F(Screen, TooManyVerticesCloseTheWindowFirst) {
    const std::vector<float> x(2001, 1.0f);
    try {
        plot.shade(x, x);
        ADD_FAILURE() << "no error";
    } catch (const miscli::Error& f) {
        EXPECT_EQ(f.line(), " Increase MXPQ of SHADE 2001");
    }
    // The window is already closed when the error arrives here, before TearDown gets to it.
    EXPECT_EQ(take(), Calls{"close_window"});
}

TEST_F(Screen, PromptStrip) {
    // Blanks at the end are dropped and those at the front kept; the tab, the control characters
    // and the byte above ASCII do not show. An empty text still clears the strip and writes an
    // empty string.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Close window to continue", "Close window to continue"},
        {"    ", ""},
        {"", ""},
        {"  abc  ", "  abc"},
        {"a b\t\x01\x7f\xe9  ", "a b"},
    };
    for (const Case& c : cases) {
        plot.scrtxt(c.text);
        EXPECT_EQ(take(), (Calls{"clear_area 0 0 6000 200", std::string("out_text 100 170 [") + c.shown + "]"}))
            << c.text;
    }
}

// scrtxt alone clears the strip once; a prompt from getchar clears it twice and gets a colon at
// its end.
const Calls kPromptShown = {
    "clear_area 0 0 6000 200",
    "clear_area 0 0 6000 200",
    "out_text 100 170 [(H)ardcopy, (S)mooth, (R)estart or (Q)uit:]",
};
const char* const kPrompt = "(H)ardcopy, (S)mooth, (R)estart or (Q)uit";

TEST_F(Screen, GetcharKeyPress) {
    // Only the low byte of the key code is returned: 0x148 becomes 0x48, 'H'. Code 0 is an answer
    // like the others, and the 'x' passed in is not used as a fallback.
    struct Case {
        int key;
        char answer;
    } cases[] = {{'h', 'h'}, {'H', 'H'}, {' ', ' '}, {0, '\0'}, {0x148, 'H'}, {0xe9, '\xe9'}};
    for (const Case& c : cases) {
        kit.add_message(key(c.key));
        EXPECT_EQ(plot.getchar(kPrompt, 'x'), c.answer) << c.key;
        Calls expected = kPromptShown;
        expected.insert(expected.end(), {"enable_messages", "wait_message", "clear_area 6000 0 10000 200"});
        EXPECT_EQ(take(), expected);
    }
}

TEST_F(Screen, GetcharMouseClickIsK) {
    kit.add_message(kMouse);
    EXPECT_EQ(plot.getchar(kPrompt, 'x'), 'K');
    Calls expected = kPromptShown;
    // Unlike after a key press, the right part of the strip is not cleared after a click.
    expected.insert(expected.end(), {"enable_messages", "wait_message"});
    EXPECT_EQ(take(), expected);
}

TEST_F(Screen, GetcharDiscardsCloseRequestsAndOtherMessages) {
    kit.add_message(kClose);
    kit.add_message({40001, 0, 0});
    kit.add_message(key('s'));
    EXPECT_EQ(plot.getchar("Go", 'x'), 's');
    // Every message taken costs one enable_messages and wait_message pair, also those discarded,
    // so three messages give three pairs. The clearing follows only the accepted key.
    EXPECT_EQ(take(), (Calls{"clear_area 0 0 6000 200", "clear_area 0 0 6000 200", "out_text 100 170 [Go:]",
                             "enable_messages", "wait_message", "enable_messages", "wait_message",
                             "enable_messages", "wait_message", "clear_area 6000 0 10000 200"}));
    EXPECT_EQ(kit.messages_left(), 0u);
}

TEST_F(Screen, CloseWaitsForTheMainWindowsCloseRequestOnly) {
    kit.add_message(key('q'));
    kit.add_message(kMouse);
    kit.add_message({40001, 0, 0});
    kit.add_message({qpl::kMsgClose, 1, 0});  // another window's
    kit.add_message(kClose);
    plot.plclose();
    // Five messages, five waits: the key, the click, the unknown kind and the other window's close
    // request are each passed over. No enable_messages is made here, in contrast to getchar.
    EXPECT_EQ(take(), (Calls{"clear_area 0 0 6000 200", "out_text 100 170 [Close window to continue]",
                             "wait_message", "wait_message", "wait_message", "wait_message", "wait_message",
                             "close_window"}));
    EXPECT_EQ(kit.messages_left(), 0u);
}

TEST(HardCopyPrompt, GetcharReturnsAtOnceWithTheAnswerUnchanged) {
    qpltest::ScriptedKit kit;
    qpl::Plot plot(&kit);
    plot.plopen_capture(qpltest::kPortrait);
    EXPECT_EQ(plot.getchar(kPrompt, 'S'), 'S');
    EXPECT_EQ(plot.getchar(kPrompt, 'h'), 'h');
    plot.plclose_capture();
    // A capture has no operator to ask, so a getchar that waited or wrote a prompt would leave a
    // call in this list.
    EXPECT_TRUE(kit.calls.empty());
}

TEST(ScreenPlot, EachPlotOpensAFreshWindow) {
    qpltest::ScriptedKit kit;
    qpl::Plot plot(&kit);
    ASSERT_TRUE(plot.plopen(qpl::DeviceKind::screen, qpltest::kPortrait));
    plot.plclosnow();
    plot.plclosnow();  // a second close finds nothing open
    ASSERT_TRUE(plot.plopen(qpl::DeviceKind::screen, qpltest::kLandscape));
    ASSERT_TRUE(plot.plopen(qpl::DeviceKind::screen, qpltest::kLandscape));  // the window still open is closed first
    plot.plclosnow();
    // Three complete pairs: no window is opened while another is open, and the repeated close
    // leaves no entry.
    EXPECT_EQ(kit.calls, (Calls{"open_window", "close_window", "open_window", "close_window", "open_window",
                                "close_window"}));
}

}  // namespace
