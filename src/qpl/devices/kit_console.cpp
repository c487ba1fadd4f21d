// The console stand-in for the window when no display can be opened: the
// picture goes nowhere, the prompt strip becomes a console line and the
// window's messages come from console lines.
#include <cstdio>
#include <string>

#include "miscli/conout.h"
#include "miscli/freeform.h"
#include "qpl/devices/kit.h"

namespace qpl {

namespace {

class ConsoleKit final : public WindowKit {
public:
    void open_window() override { key_wanted_ = false; }
    void set_colour(std::uint32_t) override {}
    void set_line_width(int) override {}
    void move_to(float, float) override {}
    void line_to(float, float) override {}
    void fill_polygon(std::span<const float>, std::span<const float>) override {}
    void clear_area(int, int, int, int) override {}
    // The strip's text is the prompt: one console line (an empty text only
    // clears the strip and writes nothing).
    void out_text(int, int, std::string_view text) override {
        if (text.empty()) return;
        (miscli::ConLine() << text).put();
    }
    void enable_messages() override { key_wanted_ = true; }
    // One console line is one message: while a key is wanted, its first
    // character (a blank for an empty line); otherwise an empty line is the
    // close request and any other line a key that the caller discards.
    KitMessage wait_message() override {
        std::fflush(stdout);
        const bool key = key_wanted_;
        const std::string line =
            miscli::console_in().read_line(key ? "the answer to the prompt" : "the empty line that closes the plot");
        if (key) {
            key_wanted_ = false;
            return {kMsgKey, 0, line.empty() ? ' ' : static_cast<unsigned char>(line.front())};
        }
        if (line.empty()) return {kMsgClose, 0, 0};
        return {kMsgKey, 0, static_cast<unsigned char>(line.front())};
    }
    void flush() override {}
    void close_window() override { key_wanted_ = false; }

private:
    bool key_wanted_ = false;
};

}  // namespace

std::unique_ptr<WindowKit> make_console_kit() { return std::make_unique<ConsoleKit>(); }

}  // namespace qpl
