// A window kit for tests: records every call as a line of text and answers
// wait_message from a list of messages given in advance. A test puts it in
// place of the window by giving it to a plot context (qpl::Plot).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "qpl/devices/kit.h"

namespace qpltest {

class ScriptedKit final : public qpl::WindowKit {
public:
    explicit ScriptedKit(std::vector<qpl::KitMessage> script = {});

    // Each call as "name arg arg ...", e.g. "set_colour 12566463",
    // "move_to 1 2.5", "out_text 100 170 [Close window to continue]".
    std::vector<std::string> calls;

    void add_message(qpl::KitMessage m) { script_.push_back(m); }
    std::size_t messages_left() const { return script_.size(); }

    void open_window() override;
    void set_colour(std::uint32_t rgb) override;
    void set_line_width(int width) override;
    void move_to(float x, float y) override;
    void line_to(float x, float y) override;
    void fill_polygon(std::span<const float> x, std::span<const float> y) override;
    void clear_area(int x1, int y1, int x2, int y2) override;
    void out_text(int x, int y, std::string_view text) override;
    void enable_messages() override;
    // Throws std::logic_error when the script is used up, so a test that
    // waits once too often fails instead of hanging.
    qpl::KitMessage wait_message() override;
    void flush() override;
    void close_window() override;

private:
    std::deque<qpl::KitMessage> script_;
};

}  // namespace qpltest
