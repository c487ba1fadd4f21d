// Operator prompts in the window's prompt strip.
#pragma once

#include <string_view>

namespace qpl {

// Writes text in the window's prompt strip, over what it held.
void scrtxt(std::string_view text);
// Shows the prompt with a colon and returns the first key pressed in the
// window ('K' for a mouse click). On a hard copy returns answer unchanged.
char getchar(std::string_view prompt, char answer);

}  // namespace qpl
