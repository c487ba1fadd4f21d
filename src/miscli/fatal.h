// The one way a fatal condition leaves the program: the console line that
// explains it travels up to main(), which prints it and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace miscli {

class Fatal : public std::runtime_error {
public:
    explicit Fatal(const std::string& line) : std::runtime_error(line) {}
    // The console line, exactly as it is to be printed.
    const char* line() const noexcept { return what(); }
};

}  // namespace miscli
