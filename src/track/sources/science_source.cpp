/*
 * Tries the readers in a fixed order (folder, netCDF file, Slocum segment file) and leaves every
 * name they do not claim, empty or missing ones included, to the text science reader, the only
 * path that can return an error instead of nullopt.
 */
#include "track/sources/science_source.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "miscli/strutil.h"
#include "track/io/glider/glider_mission.h"
#include "track/io/netcdf/nc_file.h"
#include "track/io/slocum/slocum_mission.h"
#include "track/io/text/sci_reader.h"

namespace track {

std::optional<miscli::Error> read_science(const miscli::InputName& given, DiveTable& t, miscli::Notes& notes,
                                          const ScienceOptions& options) {
    const std::string& name = given.path;
    const slocum::Options slocum_options{options.sensor_cache};
    // A NUL would cut the name short and reach some other file.
    if (!name.empty() && name.find('\0') == std::string::npos) {
        // With ec, a path that cannot be examined counts as no folder instead of throwing, and
        // goes on to the tests below.
        std::error_code ec;
        if (std::filesystem::is_directory(name, ec)) {
            // Slocum segment files, unless the folder holds more netCDF files.
            if (!slocum::read_folder(name, t, notes, slocum_options, nc::has_signature))
                glider::read_folder(name, t, notes);
            return std::nullopt;
        }
        if (nc::OpenedFile file = nc::OpenedFile::open(name); file.netcdf()) {
            glider::read_file(std::move(file), t, notes);
            return std::nullopt;
        }
        if (slocum::is_segment_file(name)) {
            slocum::read_file(name, t, notes, slocum_options);
            return std::nullopt;
        }
    }
    // options.damaged matters only here; given is passed whole because it also carries the text to
    // show for the name.
    return rd_sci(given, t, options.damaged, notes);
}

}  // namespace track
