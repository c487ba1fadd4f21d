// The prompts of a plot context in the window's prompt strip.
#include <string>

#include "qpl/devices/kit.h"
#include "qpl/plot.h"

namespace qpl {

namespace {

// Up to the last character that shows (codes 33 to 126).
std::string_view visible(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0) {
        const auto c = static_cast<unsigned char>(text[n - 1]);
        if (c >= 33 && c <= 126) break;
        --n;
    }
    return text.substr(0, n);
}

constexpr int kStripRight = 6000;  // the prompt strip: (0, 0) to (6000, 200)
constexpr int kStripBottom = 200;
constexpr int kAnswerRight = 10000;  // the answer area: (6000, 0) to (10000, 200)

}  // namespace

void Plot::scrtxt(std::string_view text) {
    WindowKit& kit = screen_kit();
    kit.clear_area(0, 0, kStripRight, kStripBottom);
    kit.out_text(100, 170, visible(text));
}

char Plot::getchar(std::string_view prompt, char answer) {
    if (devcom.device != DeviceKind::screen) return answer;
    WindowKit& kit = screen_kit();
    kit.clear_area(0, 0, kStripRight, kStripBottom);
    std::string shown(visible(prompt));
    shown += ": ";
    scrtxt(shown);
    for (;;) {
        kit.enable_messages();
        const KitMessage m = kit.wait_message();
        if (m.type == kMsgKey) {
            kit.clear_area(kStripRight, 0, kAnswerRight, kStripBottom);
            return static_cast<char>(m.key & 0xff);
        }
        if (m.type == kMsgMouse) return 'K';
    }
}

}  // namespace qpl
