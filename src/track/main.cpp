// Program entry: runs the driver; a fatal condition prints its console line
// and ends with status 1.
#include <cstdio>
#include <exception>

#include "miscli/fatal.h"
#include "track/driver.h"

int main() {
    try {
        track::run();
    } catch (const miscli::Fatal& f) {
        std::fflush(stdout);
        std::puts(f.line());
        std::fflush(stdout);
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::printf(" Internal error: %s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
