/*
 * Appends one text line per kit call to calls, in call order, so a test can compare the whole
 * sequence as strings. Nothing is drawn, and no call order is enforced. Only wait_message reads
 * the script, taking messages from the front while add_message adds at the back.
 */
#include "kit_scripted.h"

#include <charconv>
#include <stdexcept>

namespace qpltest {

using qpl::KitMessage;

namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same float,
// whatever the locale: 2.5f gives " 2.5", 1.0f gives " 1".
void add_num(std::string& s, float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s += ' ';
    s.append(buf, r.ptr);
}

void add_int(std::string& s, long long v) {
    s += ' ';
    s += std::to_string(v);
}

}  // namespace

ScriptedKit::ScriptedKit(std::vector<KitMessage> script) : script_(script.begin(), script.end()) {}

void ScriptedKit::open_window() { calls.emplace_back("open_window"); }

void ScriptedKit::set_colour(std::uint32_t rgb) {
    std::string s = "set_colour";
    add_int(s, static_cast<long long>(rgb));
    calls.push_back(s);
}

void ScriptedKit::set_line_width(int width) {
    std::string s = "set_line_width";
    add_int(s, width);
    calls.push_back(s);
}

void ScriptedKit::move_to(float x, float y) {
    std::string s = "move_to";
    add_num(s, x);
    add_num(s, y);
    calls.push_back(s);
}

void ScriptedKit::line_to(float x, float y) {
    std::string s = "line_to";
    add_num(s, x);
    add_num(s, y);
    calls.push_back(s);
}

void ScriptedKit::fill_polygon(std::span<const float> x, std::span<const float> y) {
    std::string s = "fill_polygon";
    // Pairs stop at the shorter span; x {0, 1} with y {2, 3} gives "fill_polygon 0 2 1 3".
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        add_num(s, x[i]);
        add_num(s, y[i]);
    }
    calls.push_back(s);
}

void ScriptedKit::clear_area(int x1, int y1, int x2, int y2) {
    std::string s = "clear_area";
    for (int v : {x1, y1, x2, y2}) add_int(s, v);
    calls.push_back(s);
}

void ScriptedKit::out_text(int x, int y, std::string_view text) {
    std::string s = "out_text";
    add_int(s, x);
    add_int(s, y);
    // The brackets keep empty text and outer blanks visible.
    s += " [";
    s += text;
    s += ']';
    calls.push_back(s);
}

void ScriptedKit::enable_messages() { calls.emplace_back("enable_messages"); }

KitMessage ScriptedKit::wait_message() {
    // Recorded before the check, so a wait that throws is still listed.
    calls.emplace_back("wait_message");
    if (script_.empty()) throw std::logic_error("scripted kit: no message left to deliver");
    KitMessage m = script_.front();
    script_.pop_front();
    return m;
}

void ScriptedKit::flush() { calls.emplace_back("flush"); }

void ScriptedKit::close_window() { calls.emplace_back("close_window"); }

}  // namespace qpltest
