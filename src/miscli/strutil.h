// String utilities on fixed-length, blank-padded texts.
#pragma once

#include <string>
#include <string_view>

namespace miscli {

// Left-justifies text in place (inner blanks stay) and returns the position
// (1-based) of its last non-blank character, 0 for an all-blank text.
int ljustn(std::string& text);

// Turns a-z into A-Z in place; every other byte stays.
void ucase(std::string& text);
char ucase(char c);

// The text without its trailing blanks (a name field's name).
std::string_view trim_right(std::string_view text);

// Pads with blanks or cuts to exactly n characters.
std::string fixlen(std::string_view text, std::size_t n);
// Pads with blanks to at least n characters; a longer text stays whole
// (a name given whole, shown in a field of n).
std::string pad_right(std::string_view text, std::size_t n);

// True when the last name of path ends in extension (".png"), letter case
// aside, and holds more than it: ".png" alone names no file.
bool names_extension(std::string_view path, std::string_view extension);

// The last name of a path as the operator gave it, the name a mission goes
// by: blanks and tabs around it and slashes after it dropped
// ("data/sg664/  " -> "sg664"); "/" stays "/".
std::string last_name(std::string_view given);

}  // namespace miscli
