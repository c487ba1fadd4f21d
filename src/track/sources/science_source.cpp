#include "track/sources/science_source.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "miscli/conout.h"
#include "miscli/strutil.h"
#include "track/io/glider/glider_mission.h"
#include "track/io/netcdf/nc_file.h"
#include "track/io/text/sci_reader.h"

namespace track {

std::string read_science(std::string_view name_field, DiveTable& t) {
    const std::string name(miscli::trim_right(name_field));
    // A NUL would cut the name short and reach some other file.
    const bool usable = !name.empty() && name.find('\0') == std::string::npos;
    if (usable) {
        std::error_code ec;
        if (std::filesystem::is_directory(name, ec)) {
            glider::read_folder(name, t);
            return {};
        }
        if (nc::is_netcdf_file(name)) {
            glider::read_file(name, t);
            return {};
        }
    }
    if (name.size() <= 40) return rd_sci(name_field, t);

    // A name longer than the dialogue's field (from the command line) is
    // opened whole; the science reader's messages show its first 40
    // characters.
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> f(usable ? std::fopen(name.c_str(), "rb") : nullptr);
    if (!f) {
        reset_dives(t);
        const miscli::ConLine line = miscli::ConLine() << "No file " << name << " to read";
        line.put();
        return line.str();
    }
    return rd_sci(f.get(), name, t);
}

}  // namespace track
