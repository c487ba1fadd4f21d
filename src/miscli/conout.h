// Console lines in free form: a line starts with one blank; texts are
// written as they are and each number as a plain integer, set off by one
// blank unless the text before it already ends in one.
#pragma once

#include <string>
#include <string_view>

#include "miscli/console.h"

namespace miscli {

class ConLine {
public:
    ConLine() : text_(" ") {}
    ConLine& operator<<(std::string_view s) {
        text_ += s;
        return *this;
    }
    ConLine& operator<<(long long n) {
        if (text_.back() != ' ') text_ += ' ';
        text_ += std::to_string(n);
        return *this;
    }
    ConLine& operator<<(int n) { return *this << static_cast<long long>(n); }
    const std::string& str() const { return text_; }
    // Writes the line and its line end to standard output.
    void put() const { put_line(text_); }

private:
    std::string text_;
};

}  // namespace miscli
