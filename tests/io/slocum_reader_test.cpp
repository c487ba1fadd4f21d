// Slocum segment files written by the tests' own writer (support/
// slocum_writer.h) read back: every value size in both byte orders, sensor
// lists in the file or in cache files wherever they are looked for, plain
// and compressed twins, the glider's order of its segments, which fixes
// and currents make a dive, and each fault as one line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qpl_support.h"
#include "read_outcome.h"
#include "slocum_writer.h"
#include "track/io/slocum/dbd_format.h"
#include "track/io/slocum/lz4_frames.h"
#include "track/io/slocum/slocum_mission.h"
#include "track/model/epoch_days.h"

namespace {

namespace fs = std::filesystem;
using slocumtest::DiveSpec;
using slocumtest::FileOptions;

std::span<const unsigned char> span_of(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Three dives from 2025-07-20 (day 201), the last without a current.
std::vector<DiveSpec> three_dives() {
    const double t0 = 1752969600.0 + 6 * 3600.0;
    return {{t0, 43.78, 10.62, t0 + 5400.0, 43.77532, 10.63439, 0.012, -0.102},
            {t0 + 6000.0, 43.77472, 10.63519, t0 + 11000.0, 43.77058, -10.64569, -0.25, 0.031},
            {t0 + 11600.0, -43.76998, 10.64649, t0 + 16800.0, 43.7666, 10.66368}};
}

FileOptions options_of(int segment, bool big_endian, bool factored, const std::string& ext = "sbd") {
    FileOptions o;
    o.big_endian = big_endian;
    o.factored = factored;
    o.extension = ext;
    char name[16];
    std::snprintf(name, sizeof name, "0160%04d", segment);
    o.the8x3 = name;
    o.full = "unit_345-2025-201-0-" + std::to_string(segment);
    return o;
}

// Writes the dives as segment files into folder; compressed twins (frames
// of `block` bytes) where asked.
void write_mission(const fs::path& folder, const std::vector<DiveSpec>& dives, bool big_endian, bool factored,
                   bool compressed, std::size_t block = 32768) {
    fs::create_directories(folder);
    for (std::size_t i = 0; i < dives.size(); ++i) {
        const auto w = slocumtest::dive_segment(dives[i], options_of(static_cast<int>(i), big_endian, factored));
        const std::string plain = w.bytes();
        char name[32];
        std::snprintf(name, sizeof name, "0160%04d.%s", static_cast<int>(i % 10000), compressed ? "scd" : "sbd");
        qpltest::write_file(folder / name, compressed ? slocumtest::compress(plain, block) : plain);
    }
}

std::string cache_text() { return slocumtest::SegmentWriter(slocumtest::flight_sensors(), {}).sensor_list(); }

float degrees_written(double deg) { return static_cast<float>(track::slocum::degrees_of(slocumtest::ddmm(deg), 180.0)); }
float cm_s_written(double ms) { return static_cast<float>(static_cast<double>(static_cast<float>(ms)) * 100.0); }

void expect_dives(const track::DiveTable& t, const std::vector<DiveSpec>& dives, const std::string& what) {
    ASSERT_EQ(t.ndive, static_cast<int>(dives.size())) << what;
    for (std::size_t i = 0; i < dives.size(); ++i) {
        SCOPED_TRACE(what + ", dive " + std::to_string(i + 1));
        const DiveSpec& d = dives[i];
        EXPECT_EQ(t.start_time[i], d.start);
        EXPECT_EQ(t.end_time[i], d.end);
        EXPECT_EQ(t.t1[i], track::day_of_year(d.start));
        EXPECT_EQ(t.t2[i], track::day_of_year(d.end));
        EXPECT_EQ(t.lat1[i], degrees_written(d.lat0));
        EXPECT_EQ(t.lon1[i], degrees_written(d.lon0));
        EXPECT_EQ(t.lat2[i], degrees_written(d.lat1));
        EXPECT_EQ(t.lon2[i], degrees_written(d.lon1));
        EXPECT_NEAR(t.lat1[i], d.lat0, 1e-5);
        EXPECT_NEAR(t.lon2[i], d.lon1, 1e-5);
        EXPECT_EQ(t.flag[i], track::kFlagUsable);
        if (std::isnan(d.vx)) {
            EXPECT_TRUE(track::vel_missing(t.u[i]) && track::vel_missing(t.v[i]));
        } else {
            EXPECT_EQ(t.u[i], cm_s_written(d.vx));
            EXPECT_EQ(t.v[i], cm_s_written(d.vy));
        }
    }
}

class SlocumReader : public ::testing::Test {
protected:
    qpltest::ScratchDir dir;
    std::unique_ptr<track::DiveTable> t = std::make_unique<track::DiveTable>();

    // The folder read as the program reads it; what it said.
    qpltest::Outcome read_folder(const std::string& folder, const std::string& cache = "") {
        return qpltest::capture([&](miscli::Notes& notes) {
            ASSERT_TRUE(track::slocum::read_folder(folder, *t, notes, {cache}, nullptr));
        });
    }
};

// Values of every size, new, the same as before and not set, in both byte
// orders, with sensors of every size stepped over between them.
TEST_F(SlocumReader, DecodesEveryValueSizeInBothByteOrders) {
    const std::vector<slocumtest::SensorDef> sensors = {
        {"skip8", 8}, {"a1", 1}, {"skip1", 1}, {"a2", 2}, {"skip2", 2}, {"skip4", 4}, {"a4", 4}, {"a8", 8}, {"skip8b", 8}};
    const std::string_view wanted[] = {"a1", "a2", "a4", "a8", "absent"};
    struct Sink final : track::slocum::CycleSink {
        std::vector<track::slocum::Cycle> got;
        void cycle(const track::slocum::Cycle& c) override { got.push_back(c); }
    };
    for (const bool big : {true, false}) {
        FileOptions o;
        o.big_endian = big;
        slocumtest::SegmentWriter w(sensors, o);
        w.cycle({{"skip8", 1.5}, {"a1", -7}, {"skip1", 3}, {"a2", -30000}, {"skip2", 5}, {"skip4", 2.5}, {"a4", 0.1},
                 {"a8", 1752969600.125}, {"skip8b", 9}});
        w.cycle({{"skip4", 1.0}}, {"a1", "a8"});
        w.cycle({{"a1", 127}, {"a2", 32767}, {"a4", -1e30}, {"a8", -0.0}});
        const std::string file = w.bytes();
        const auto bytes = span_of(file);
        const auto h = track::slocum::read_header("f", bytes);
        const auto list = track::slocum::read_sensor_list("f", bytes.subspan(h.size), h.total_num_sensors,
                                                          h.sensors_per_cycle);
        const std::size_t known = h.size + list.text_size;
        ASSERT_EQ(track::slocum::byte_order(bytes.subspan(known)), big);
        const track::slocum::CycleLayout layout(list, h.state_bytes_per_cycle, wanted);
        EXPECT_FALSE(layout.has(4));
        Sink sink;
        const auto end = track::slocum::read_cycles(layout, bytes.subspan(known + track::slocum::kKnownBytes), big, sink);
        EXPECT_EQ(end.how, track::slocum::CyclesEnd::How::end_mark);
        ASSERT_EQ(sink.got.size(), 3u);
        const auto& c = sink.got;
        EXPECT_EQ(std::vector<int>(c[0].state, c[0].state + 4), (std::vector<int>{2, 2, 2, 2}));
        EXPECT_EQ(c[0].value[0], -7.0);
        EXPECT_EQ(c[0].value[1], -30000.0);
        EXPECT_EQ(c[0].value[2], static_cast<double>(0.1f));
        EXPECT_EQ(c[0].value[3], 1752969600.125);
        EXPECT_EQ(std::vector<int>(c[1].state, c[1].state + 4), (std::vector<int>{1, 0, 0, 1}));
        EXPECT_EQ(c[1].value[0], -7.0);  // the same as before
        EXPECT_EQ(c[1].value[3], 1752969600.125);
        EXPECT_EQ(c[2].value[0], 127.0);
        EXPECT_EQ(c[2].value[1], 32767.0);
        EXPECT_EQ(c[2].value[2], static_cast<double>(-1e30f));
        EXPECT_TRUE(std::signbit(c[2].value[3]));
        EXPECT_TRUE(std::isnan(c[2].value[4]));
    }
}

// Where the sensor list is: in each file, or in a cache file (plain or
// compressed) in cache/ beside the files, beside them, or in the folder
// --sensor-cache names; files plain or compressed; either byte order.
TEST_F(SlocumReader, MissionFromFoldersOfEveryKind) {
    const auto dives = three_dives();
    enum class List { in_file, cache_folder, beside, option, compressed_cache };
    int n = 0;
    for (const bool big : {true, false}) {
        for (const List list : {List::in_file, List::cache_folder, List::beside, List::option, List::compressed_cache}) {
            for (const bool compressed : {false, true}) {
                const fs::path folder = "m" + std::to_string(n++);
                write_mission(folder, dives, big, list != List::in_file, compressed, 700);
                std::string option;
                if (list == List::cache_folder) {
                    fs::create_directories(folder / "cache");
                    qpltest::write_file(folder / "cache/1a2b3c4d.cac", cache_text());
                } else if (list == List::beside) {
                    qpltest::write_file(folder / "1A2B3C4D.CAC", cache_text());
                } else if (list == List::option) {
                    option = "caches" + std::to_string(n);
                    fs::create_directories(option);
                    qpltest::write_file(fs::path(option) / "1a2b3c4d.cac", cache_text());
                } else if (list == List::compressed_cache) {
                    fs::create_directories(folder / "cache");
                    qpltest::write_file(folder / "cache/1a2b3c4d.ccc", slocumtest::compress(cache_text(), 100));
                }
                const std::string what = folder.string() + (big ? " big-endian" : " little-endian") +
                                         (compressed ? " compressed" : " plain");
                const auto o = read_folder(folder.string(), option);
                EXPECT_EQ(o.fatal + o.out, "") << what;
                expect_dives(*t, dives, what);
            }
        }
    }
}

TEST_F(SlocumReader, CompressedReadsAsItsPlainTwin) {
    const auto dives = three_dives();
    write_mission("plain", dives, true, false, false);
    write_mission("packed", dives, true, false, true, 300);
    auto plain = std::make_unique<track::DiveTable>();
    ASSERT_EQ(read_folder("plain").fatal, "");
    *plain = *t;
    ASSERT_EQ(read_folder("packed").fatal, "");
    EXPECT_EQ(std::memcmp(plain.get(), t.get(), sizeof *plain), 0);
}

// The glider's order from the headers' 8.3 names whatever the files are
// called; a segment missing within the mission leaves its dive empty; of
// the twins of one segment (sbd, dbd, compressed) one is read; a science
// file adds nothing.
TEST_F(SlocumReader, GliderOrderGapsAndTwins) {
    const auto dives = three_dives();
    fs::create_directories("m");
    const struct {
        const char* file;
        int dive;  // of three_dives()
        int segment;
        const char* ext;
        bool compressed;
    } files[] = {
        {"zz_first.sbd", 0, 4, "sbd", false}, {"aa_second.bin", 1, 5, "sbd", false},
        {"twin.dcd", 1, 5, "dbd", true},       {"mm_fourth", 2, 8, "sbd", false},
        {"science.tbd", 2, 8, "tbd", false},
    };
    for (const auto& f : files) {
        const std::string plain =
            slocumtest::dive_segment(dives[static_cast<std::size_t>(f.dive)], options_of(f.segment, true, false, f.ext))
                .bytes();
        qpltest::write_file(fs::path("m") / f.file, f.compressed ? slocumtest::compress(plain) : plain);
    }
    ASSERT_EQ(read_folder("m").fatal, "");
    ASSERT_EQ(t->ndive, 5);
    EXPECT_EQ(t->start_time[0], dives[0].start);
    EXPECT_EQ(t->start_time[1], dives[1].start);
    for (std::size_t i : {2u, 3u}) EXPECT_FALSE(track::lon_present(t->lon1[i])) << i;
    EXPECT_EQ(t->start_time[4], dives[2].start);

    // Science files alone: one line.
    fs::create_directories("sci");
    fs::copy("m/science.tbd", "sci/a.tbd");
    EXPECT_EQ(read_folder("sci").fatal,
              " Only Slocum science files in sci: the positions and currents are in the flight files (sbd, dbd, mbd "
              "or their compressed twins)");
}

// A dive runs from the last fix before the longest stretch without one to
// the first after it; a fix the glider marks invalid, "no fix" and
// positions beyond their range are none; the current is the one reported
// after the dive's end.
TEST_F(SlocumReader, WhichFixesAndCurrentMakeTheDive) {
    const double t0 = 1752969600.0;
    FileOptions o = options_of(1, true, false);
    slocumtest::SegmentWriter w(slocumtest::flight_sensors(), o);
    const auto cyc = [&](double when, double lat, double lon, double status) {
        w.cycle({{"m_present_time", when}, {"m_gps_lat", lat}, {"m_gps_lon", lon}, {"m_gps_status", status}});
    };
    w.cycle({{"m_present_time", t0 - 100}, {"m_water_vx", 0.5}, {"m_water_vy", 0.5}});  // the dive before's
    cyc(t0, 4346.8, 1037.2, 0.0);
    cyc(t0 + 5, 9100.0, 1037.2, 0.0);      // beyond 90 degrees
    cyc(t0 + 7, 4346.8, 1037.2, 2.0);      // marked invalid
    cyc(t0 + 3000, 4346.9, 18100.0, 0.0);  // beyond 180 degrees
    cyc(t0 + 3001, 69696969.0, 69696969.0, 0.0);
    cyc(t0 + 3002, -4346.5, -1037.5, 0.0);
    w.cycle({{"m_present_time", t0 + 3003}, {"m_water_vx", -0.2}, {"m_water_vy", 0.1}});
    const std::string file = w.bytes();
    track::slocum::SensorLists lists;
    const auto out = qpltest::capture(
        [&](miscli::Notes& notes) { track::slocum::read_memory("x.sbd", span_of(file), lists, *t, notes); });
    ASSERT_EQ(out.fatal + out.out, "");
    EXPECT_EQ(t->start_time[0], t0);
    EXPECT_EQ(t->end_time[0], t0 + 3002);
    EXPECT_EQ(t->lat1[0], static_cast<float>(43.0 + 46.8 / 60.0));
    EXPECT_EQ(t->lon2[0], static_cast<float>(-(10.0 + 37.5 / 60.0)));
    EXPECT_EQ(t->u[0], cm_s_written(-0.2));
}

struct Fault {
    const char* what;
    std::string bytes;
    std::string fatal;  // the one line of a refusal, else empty
    std::string note;   // the one warning, else empty
};

TEST_F(SlocumReader, EachFaultIsOneLine) {
    const DiveSpec d = three_dives()[0];
    const std::string good = slocumtest::dive_segment(d, options_of(1, true, false)).bytes();
    const std::string packed = slocumtest::compress(good, 500);
    const std::string header_end = "total_num_sensors:    13\n";
    const std::size_t cycles_at = good.find("sa\x12\x34") + 16;
    std::string damaged = good;
    damaged[cycles_at] = 'q';
    // A frame of 5 bytes whose token asks for more literals than it holds,
    // after a good frame.
    const std::string bad_block = slocumtest::compress(good.substr(0, 100)) + std::string("\x00\x05\xf0\xff\xff\xff\xff", 7);
    std::string no_total = good;
    no_total.replace(no_total.find(header_end), header_end.size(), "x_total:    13\n");
    FileOptions v4 = options_of(1, true, false);
    v4.encoding_ver = 4;
    FileOptions factored = options_of(1, true, true);
    factored.crc = "0BADC0DE";
    std::string wrong_known = good;
    wrong_known[good.find("sa\x12\x34") + 2] = 0x55;
    const std::string cut = good.substr(0, good.size() - 7);
    const Fault faults[] = {
        {"an empty file", "", " Cannot read f.sbd: the file is empty", ""},
        {"a header without a key", no_total, " Cannot read f.sbd: no total_num_sensors in the header", ""},
        {"another encoding", slocumtest::dive_segment(d, v4).bytes(),
         " Cannot read f.sbd: encoding_ver 4 is not 5, the encoding this program reads", ""},
        {"a bad LZ4 block", bad_block, " Cannot read f.sbd: LZ4 block 2 (byte " + std::to_string(bad_block.size() - 7) + ") does not decompress", ""},
        {"no cache for a factored list", slocumtest::dive_segment(d, factored).bytes(),
         " Cannot read f.sbd: the sensor list is in the cache file 0badc0de.cac (or .ccc), which is not in "
         "caches",
         ""},
        {"the known bytes wrong", wrong_known, " Cannot read f.sbd: the known bytes after the sensor list are not there",
         ""},
        {"cut short", cut, "", " warning: f.sbd ends inside a cycle (byte "},
        {"cut short in its first compressed block", packed.substr(0, 300), " Cannot read f.sbd: its first LZ4 block is cut short", ""},
        {"cut short in a compressed file", packed.substr(0, packed.size() - 3), "", " warning: f.sbd ends inside a cycle"},
        {"a cycle that is not one", damaged, "",
         " warning: f.sbd is damaged at byte " + std::to_string(cycles_at) +
             " (not the start of a cycle): its 0 cycles before are read"},
    };
    for (const Fault& f : faults) {
        track::slocum::SensorLists lists({"caches"});
        const auto o = qpltest::capture(
            [&](miscli::Notes& notes) { track::slocum::read_memory("f.sbd", span_of(f.bytes), lists, *t, notes); });
        EXPECT_EQ(o.fatal, f.fatal) << f.what;
        if (f.note.empty()) {
            EXPECT_EQ(o.out, "") << f.what;
        } else {
            EXPECT_EQ(o.out.rfind(f.note, 0), 0u) << f.what << ": " << o.out;
            EXPECT_EQ(qpltest::count(o.out, "\n"), 1) << f.what << ": " << o.out;
        }
    }
}

// A file cut short keeps its whole cycles: the dive's start, before the
// cut, is there.
TEST_F(SlocumReader, CutShortKeepsWholeCycles) {
    const DiveSpec d = three_dives()[0];
    const std::string good = slocumtest::dive_segment(d, options_of(1, false, false)).bytes();
    const std::string cut = good.substr(0, good.size() * 2 / 3);
    track::slocum::SensorLists lists;
    const auto o = qpltest::capture(
        [&](miscli::Notes& notes) { track::slocum::read_memory("f.sbd", span_of(cut), lists, *t, notes); });
    EXPECT_EQ(o.fatal, "");
    EXPECT_NE(o.out.find("whole cycles are read"), std::string::npos) << o.out;
    EXPECT_EQ(t->start_time[0], d.start);
    EXPECT_FALSE(track::pos_present(t->lon2[0], t->lat2[0]));
}

// A folder: a damaged file is one line and left out; the files whose
// sensor list no cache holds are one line together, naming the crc and
// every folder looked in; the rest is read.
TEST_F(SlocumReader, FolderFaultsLeaveTheRest) {
    const auto dives = three_dives();
    write_mission("m", dives, true, true, false);
    qpltest::write_file("m/cache_is_elsewhere.txt", "");
    qpltest::write_file("m/01600001.sbd", "dbd_label:    DBD(dinkum_binary_data)file\nencoding_ver: 5\n");
    const auto o = read_folder("m", "opt");
    EXPECT_EQ(o.fatal, "");
    EXPECT_EQ(o.out,
              " Cannot read m/01600001.sbd: the header ends after 2 lines; skipped\n"
              " Cannot read m/01600000.sbd and 1 other file: the sensor list is in the cache file 1a2b3c4d.cac (or "
              ".ccc), which is not in opt, m/cache or m; skipped\n");
    EXPECT_EQ(t->ndive, 3);
}

}  // namespace
