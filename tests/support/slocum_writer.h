// A small writer of Slocum segment files for the tests, the benchmark and
// the fuzz seeds, from the public description of the format: the header,
// the sensor list (in the file, or factored out as a cache file's text),
// the known bytes in either byte order, cycles of 2-bit states and values
// of 1, 2, 4 or 8 bytes, the end mark; and the compressed twin as frames
// of raw LZ4 blocks (liblz4 compresses).
#pragma once

#include <lz4.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace slocumtest {

struct SensorDef {
    std::string name;
    int bytes = 8;
    std::string units = "nodim";
    bool in_cycle = true;  // false: listed with cycle index -1
};

struct FileOptions {
    bool big_endian = true;
    bool factored = false;
    std::string crc = "1a2b3c4d";
    std::string extension = "sbd";
    std::string the8x3 = "01600001";
    std::string full = "unit_345-2025-201-0-1";
    std::string mission = "TEST.MI";
    int encoding_ver = 5;
};

// The flight sensors a mission needs, with others of every size between
// them so that a reader must step over them.
inline std::vector<SensorDef> flight_sensors() {
    return {{"c_heading", 4, "rad"},        {"m_present_time", 8, "timestamp"}, {"m_depth", 4, "m"},
            {"x_spare_int2", 2, "nodim"},   {"m_gps_lat", 8, "lat"},           {"m_gps_lon", 8, "lon"},
            {"x_spare_int1", 1, "enum"},    {"m_gps_status", 1, "enum"},       {"m_battery", 4, "volts"},
            {"m_water_vx", 4, "m/s"},       {"m_water_vy", 4, "m/s"},          {"x_not_in_cycle", 8, "nodim", false},
            {"m_vacuum", 8, "inHg"}};
}

class SegmentWriter {
public:
    SegmentWriter(std::vector<SensorDef> sensors, FileOptions o) : sensors_(std::move(sensors)), o_(std::move(o)) {
        for (const SensorDef& s : sensors_)
            if (s.in_cycle) cycle_.push_back(&s);
    }

    // The list's text, as a file carries it and as a cache file holds it.
    std::string sensor_list() const {
        std::string out;
        int index = 0, cycle_index = 0;
        for (const SensorDef& s : sensors_) {
            const int ci = s.in_cycle ? cycle_index++ : -1;
            out += "s: T " + std::to_string(index++) + " " + std::to_string(ci) + " " + std::to_string(s.bytes) + " " +
                   s.name + " " + s.units + "\n";
        }
        return out;
    }

    // One cycle: new values by name (state 2), names the same as before
    // (state 1); every other sensor not set.
    void cycle(const std::map<std::string, double>& values, const std::vector<std::string>& same = {}) {
        std::string states((cycle_.size() + 3) / 4, '\0');
        std::string data;
        for (std::size_t i = 0; i < cycle_.size(); ++i) {
            unsigned field = 0;
            if (const auto it = values.find(cycle_[i]->name); it != values.end()) {
                field = 2;
                data += encode(it->second, cycle_[i]->bytes);
            } else if (std::find(same.begin(), same.end(), cycle_[i]->name) != same.end()) {
                field = 1;
            }
            states[i / 4] = static_cast<char>(states[i / 4] | field << (6 - 2 * (i % 4)));
        }
        cycles_ += 'd' + states + data;
    }

    // The whole file; without its end mark when end is false.
    std::string bytes(bool end = true) const {
        std::string h;
        const auto line = [&h](const std::string& k, const std::string& v) { h += k + ":    " + v + "\n"; };
        const std::size_t spc = cycle_.size();
        line("dbd_label", "DBD(dinkum_binary_data)file");
        line("encoding_ver", std::to_string(o_.encoding_ver));
        line("num_ascii_tags", "15");
        line("all_sensors", "0");
        line("filename", o_.full);
        line("full_filename", o_.full);
        line("the8x3_filename", o_.the8x3);
        line("filename_extension", o_.extension);
        line("mission_name", o_.mission);
        line("fileopen_time", "Sun_Jul_20_06:00:00_2025");
        line("sensors_per_cycle", std::to_string(spc));
        line("sensor_list_crc", o_.crc);
        line("state_bytes_per_cycle", std::to_string((spc + 3) / 4));
        line("sensor_list_factored", o_.factored ? "1" : "0");
        line("total_num_sensors", std::to_string(sensors_.size()));
        std::string out = h;
        if (!o_.factored) out += sensor_list();
        out += known_bytes();
        out += cycles_;
        if (end) out += 'X';
        return out;
    }

    std::string known_bytes() const {
        std::string k = "sa";
        k += o_.big_endian ? std::string("\x12\x34", 2) : std::string("\x34\x12", 2);
        k += encode(123.456, 4);
        k += encode(123456789.12345, 8);
        return k;
    }

private:
    std::string encode(double v, int bytes) const {
        unsigned char b[8];
        switch (bytes) {
        case 1: {
            const auto x = static_cast<std::int8_t>(std::lround(v));
            std::memcpy(b, &x, 1);
            break;
        }
        case 2: {
            const auto x = static_cast<std::int16_t>(std::lround(v));
            std::memcpy(b, &x, 2);
            break;
        }
        case 4: {
            const auto x = static_cast<float>(v);
            std::memcpy(b, &x, 4);
            break;
        }
        default:
            std::memcpy(b, &v, 8);
        }
        const auto n = static_cast<std::size_t>(bytes);
        if (o_.big_endian != (std::endian::native == std::endian::big))
            for (std::size_t i = 0; i < n / 2; ++i) std::swap(b[i], b[n - 1 - i]);
        return std::string(reinterpret_cast<const char*>(b), n);
    }

    std::vector<SensorDef> sensors_;
    std::vector<const SensorDef*> cycle_;
    FileOptions o_;
    std::string cycles_;
};

// The compressed twin: frames of a 2-byte big-endian length and one raw
// LZ4 block of at most `block` plain bytes.
inline std::string compress(const std::string& plain, std::size_t block = 32768) {
    std::string out;
    std::vector<char> buf(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(block))));
    for (std::size_t at = 0; at < plain.size(); at += block) {
        const std::size_t n = std::min(block, plain.size() - at);
        const int c = LZ4_compress_default(plain.data() + at, buf.data(), static_cast<int>(n),
                                           static_cast<int>(buf.size()));
        if (c <= 0 || c > 0xffff) throw std::runtime_error("LZ4 refused a block");
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xff);
        out.append(buf.data(), static_cast<std::size_t>(c));
    }
    return out;
}

// A position in degrees as the gliders write it: signed DDMM.MMMM.
inline double ddmm(double degrees) {
    const double whole = std::trunc(degrees);
    return whole * 100.0 + (degrees - whole) * 60.0;
}

// One dive of a mission: its start and end fixes (seconds since 1970,
// degrees) and the current reported after it (m/s; NaN: none).
struct DiveSpec {
    double start = 0.0, lat0 = 0.0, lon0 = 0.0;
    double end = 0.0, lat1 = 0.0, lon1 = 0.0;
    double vx = NAN, vy = NAN;
};

// The segment file of one dive, as a glider writes it: fixes at the
// surface before (the last at start), cycles under water, a fix it marks
// invalid just after surfacing, good fixes from end, the current after
// them, then a "no fix" value.
inline SegmentWriter dive_segment(const DiveSpec& d, const FileOptions& o, int underwater = 20,
                                  std::vector<SensorDef> sensors = flight_sensors()) {
    SegmentWriter w(std::move(sensors), o);
    const auto fix = [&](double t, double lat, double lon, double status) {
        w.cycle({{"m_present_time", t}, {"m_gps_lat", ddmm(lat)}, {"m_gps_lon", ddmm(lon)}, {"m_gps_status", status},
                 {"m_depth", 0.0}});
    };
    fix(d.start - 20.0, d.lat0 + 0.002, d.lon0 - 0.002, 0.0);
    fix(d.start - 10.0, d.lat0 + 0.001, d.lon0 - 0.001, 0.0);
    fix(d.start, d.lat0, d.lon0, 0.0);
    for (int i = 1; i <= underwater; ++i) {
        const double t = d.start + (d.end - d.start) * i / (underwater + 1);
        w.cycle({{"m_present_time", t}, {"m_depth", 10.0 * i}, {"c_heading", 0.1 * i}, {"x_spare_int2", -300.0 * i},
                 {"x_spare_int1", -i}, {"m_battery", 14.5}, {"m_vacuum", 7.25}},
                {"m_gps_status"});
    }
    // An end without a position: the glider got no fix at this surfacing.
    if (!std::isnan(d.lat1)) {
        fix(d.end - 5.0, d.lat1 + 0.5, d.lon1 + 0.5, 1.0);
        fix(d.end, d.lat1, d.lon1, 0.0);
        fix(d.end + 10.0, d.lat1 + 0.001, d.lon1 + 0.001, 0.0);
    } else {
        w.cycle({{"m_present_time", d.end}, {"m_gps_lat", 69696969.0}, {"m_gps_lon", 69696969.0}});
    }
    if (!std::isnan(d.vx)) w.cycle({{"m_present_time", d.end + 20.0}, {"m_water_vx", d.vx}, {"m_water_vy", d.vy}});
    w.cycle({{"m_present_time", d.end + 30.0}, {"m_gps_lat", 69696969.0}}, {"m_gps_lon"});
    return w;
}

}  // namespace slocumtest
