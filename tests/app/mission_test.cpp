// The mission read once and shared: a mission cannot be copied (every
// picture and worker takes it by reference), the archive's files of each
// dive are those a single picture's plan writes from the same mission,
// with every part of the mission in play (route, year, smoothing,
// annotation), and the maps are sized on the currents as read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

#include "qpl_support.h"
#include "track/app/archive.h"
#include "track/app/mission.h"
#include "track/app/picture.h"
#include "track/io/text/targets_reader.h"
#include "track/sources/bathy_source.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TRACK_SOURCE_DIR;

// A copy would be a second mission drifting from the first: what is
// shared is shared by reference.
static_assert(!std::is_copy_constructible_v<track::Mission> && !std::is_copy_assignable_v<track::Mission>);

std::unique_ptr<track::Mission> sample_mission(int smooth) {
    auto m = std::make_unique<track::Mission>();
    m->sci = miscli::InputName::whole((kSource / "data/sample.SCI").string());
    m->route = track::read_targets((kSource / "data/sample.targets").string());
    m->year = 2025;
    m->reading.damaged = track::DamagedDive::leave_out;
    read_mission(*m, miscli::Console::command(true));
    for (int i = 0; i < smooth; ++i) smooth_currents(*m);
    return m;
}

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("track_mission_" + std::to_string(::getpid()));
    Scratch() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
};

TEST(Mission, ArchiveFilesAreThoseOfEachDivesOwnPlan) {
    const auto m = sample_mission(2);
    const Scratch scratch;
    track::Request r;
    r.annotate = true;
    r.jobs = 2;
    r.outputs = {(scratch.dir / "a%03d.csv").string(), (scratch.dir / "a%03d.kml").string(),
                 (scratch.dir / "a%03d.svg").string()};
    const track::Selection sel{3, 9, track::per_cms(2.0f), 0, 5};
    const auto bathy = miscli::InputName::whole((kSource / "data/sample.bathy").string());
    const miscli::Console quiet = miscli::Console::command(true);
    track::write_each_dive(*m, sel, r, bathy, quiet);

    qpl::Plot plot;
    auto grid = std::make_unique<track::BathyGrid>();
    for (const int d : {3, 6, 9}) {
        std::optional<qpl::Orientation> orient;
        track::Selection one_sel = sel;
        one_sel.last = d;
        const track::Plan p =
            track::plan_picture(*m, one_sel, sel.first, d, orient, true, *grid, [&](const track::MapLimits& limits) {
                miscli::Notes notes;
                return track::read_bathy(bathy, limits, *grid, notes);
            });
        track::Request one = r;
        one.outputs = {(scratch.dir / "b%03d.csv").string(), (scratch.dir / "b%03d.kml").string(),
                       (scratch.dir / "b%03d.svg").string()};
        track::write_outputs(plot, *m, p, one);
        char num[8];
        std::snprintf(num, sizeof num, "%03d", d);
        for (const char* ext : {".csv", ".kml", ".svg"}) {
            const std::string a = qpltest::read_file(scratch.dir / (std::string("a") + num + ext));
            ASSERT_FALSE(a.empty()) << num << ext;
            EXPECT_EQ(a, qpltest::read_file(scratch.dir / (std::string("b") + num + ext))) << num << ext;
        }
    }
    // The table says what the mission holds: the year's times, the
    // smoothed currents, the route's targets.
    const std::string csv = qpltest::read_file(scratch.dir / "a009.csv");
    EXPECT_NE(csv.find("2025-07-"), std::string::npos);
    EXPECT_NE(csv.find(",smoothed"), std::string::npos);
    EXPECT_NE(csv.find("SLOPE"), std::string::npos);
}

TEST(Mission, SmoothingKeepsTheCurrentsAsReadForSizing) {
    const auto read = sample_mission(0);
    const auto smoothed = sample_mission(3);
    EXPECT_EQ(&read->sizing(), &read->dives);
    ASSERT_TRUE(smoothed->unsmoothed);
    EXPECT_EQ(smoothed->sizing().u, read->dives.u);
    EXPECT_NE(smoothed->dives.u, read->dives.u);
    // The same map for both: sized on what was read.
    std::optional<qpl::Orientation> o1, o2;
    const auto a = track::place(*read, 1, 150, track::per_cms(2.0f), o1);
    const auto b = track::place(*smoothed, 1, 150, track::per_cms(2.0f), o2);
    EXPECT_EQ(a.limits.lonmin, b.limits.lonmin);
    EXPECT_EQ(a.limits.latmax, b.limits.latmax);
    EXPECT_EQ(a.frame.x2in, b.frame.x2in);
    EXPECT_EQ(o1, o2);
}

}  // namespace
