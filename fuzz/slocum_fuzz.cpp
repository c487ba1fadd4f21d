// The Slocum segment reader on any bytes, plain or compressed, as one
// file of a mission whose factored sensor list (crc 1a2b3c4d) is known:
// a dive whose entries keep to their ranges, or one refusal line.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "miscli/error.h"
#include "slocum_writer.h"
#include "track/io/slocum/slocum_mission.h"

namespace {

bool missing_or(float x, float mark, float lo, float hi) { return x == mark || (x >= lo && x <= hi); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static track::DiveTable table;
    static const std::string cache = slocumtest::SegmentWriter(slocumtest::flight_sensors(), {}).sensor_list();
    // A fresh set of lists for each input: what one input carries is not
    // kept for the next.
    track::slocum::SensorLists lists;
    lists.carried("cache", "1a2b3c4d", {reinterpret_cast<const unsigned char*>(cache.data()), cache.size()}, 13, 12);
    miscli::Notes notes;
    try {
        track::slocum::read_memory("fuzz.sbd", {data, size}, lists, table, notes);
        fuzz::require(table.ndive == 1, "one dive");
        fuzz::require(notes.size() <= 1, "at most one warning");
        fuzz::require(missing_or(table.t1[0], track::kMissingTime, 1.0f, 367.0f) &&
                          missing_or(table.t2[0], track::kMissingTime, 1.0f, 367.0f),
                      "a day of the year or the missing time");
        fuzz::require(missing_or(table.lat1[0], track::kMissingLat, -90.0f, 90.0f) &&
                          missing_or(table.lat2[0], track::kMissingLat, -90.0f, 90.0f),
                      "a latitude or the missing one");
        fuzz::require(missing_or(table.lon1[0], track::kMissingLon, -180.0f, 180.0f) &&
                          missing_or(table.lon2[0], track::kMissingLon, -180.0f, 180.0f),
                      "a longitude or the missing one");
        fuzz::require(std::isfinite(table.u[0]) && std::isfinite(table.v[0]), "finite currents");
    } catch (const miscli::Error& e) {
        fuzz::require(e.line().find('\n') == std::string::npos, "a refusal of one line");
    }
    return 0;
}
