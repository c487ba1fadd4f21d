// The grid reader on arbitrary file contents.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "miscli/fatal.h"
#include "track/bathy_reader.h"

namespace {

std::string file_name() {
    // The name field holds 40 characters: work inside a directory of our own.
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("bathy_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::filesystem::current_path(d);
        ::dup2(::open("/dev/null", O_WRONLY), 1);  // the title echo
        return d;
    }();
    return "f.bathy";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto grid = std::make_unique<track::BathyGrid>();
    const std::string name = file_name();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        track::rdxymap(name, *grid);
        if (grid->nx < 2 || grid->nx > track::MXGRID || grid->ny < 2 || grid->ny > track::MXGRID ||
            !(grid->dlon > 0.0f) || !(grid->dlat > 0.0f))
            __builtin_trap();
    } catch (const miscli::Fatal&) {
    }
    return 0;
}
