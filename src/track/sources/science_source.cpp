#include "track/sources/science_source.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "miscli/strutil.h"
#include "track/io/glider/glider_mission.h"
#include "track/io/netcdf/nc_file.h"

namespace track {

std::optional<miscli::Error> read_science(const miscli::InputName& given, DiveTable& t, miscli::Notes& notes,
                                          DamagedDive damaged) {
    const std::string& name = given.path;
    // A NUL would cut the name short and reach some other file.
    if (!name.empty() && name.find('\0') == std::string::npos) {
        std::error_code ec;
        if (std::filesystem::is_directory(name, ec)) {
            glider::read_folder(name, t, notes);
            return std::nullopt;
        }
        if (nc::OpenedFile file = nc::OpenedFile::open(name); file.netcdf()) {
            glider::read_file(std::move(file), t);
            return std::nullopt;
        }
    }
    return rd_sci(given, t, damaged, notes);
}

}  // namespace track
