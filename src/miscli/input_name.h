// An input file's name as the user gave it: the path that is opened, and
// the text the program's lines show for it. The dialogue takes its answers
// in fields of 40 columns, blank padded: the file is the field without its
// trailing blanks, and its lines show the field, as the operators know
// them. A name from the command line is used whole, both to open and to
// show: a file's name may end in blanks.
#pragma once

#include <string>
#include <string_view>

#include "miscli/strutil.h"

namespace miscli {

struct InputName {
    std::string path;   // opened as it is
    std::string shown;  // in the lines that name the file

    // A name from a field of the dialogue (any caller with a plain text).
    InputName(std::string_view field) : path(trim_right(field)), shown(field) {}
    InputName(const std::string& field) : InputName(std::string_view(field)) {}
    InputName(const char* field) : InputName(std::string_view(field)) {}

    // A name used whole.
    static InputName whole(std::string name) {
        InputName n{std::string_view{}};
        n.path = name;
        n.shown = std::move(name);
        return n;
    }
};

}  // namespace miscli
