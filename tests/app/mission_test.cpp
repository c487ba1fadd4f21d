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
#include "track/report/dive_rows.h"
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

// The title --annotate draws names the next target and how the glider is
// getting on, without the pace, so that it stays within a title's letters.
TEST(Mission, TheAnnotationTitleNamesTheNextTarget) {
    const auto m = sample_mission(0);
    const track::Selection sel{1, 150, track::per_cms(2.0f), 0, 5};
    std::vector<track::DiveRow> rows =
        track::dive_rows(m->dives, m->day, m->kinds, sel, qpl::MapFrame{1.0f, 7.0f, 1.0f, 9.0f},
                         track::MapLimits{10.0f, 12.0f, 42.5f, 44.0f}, m->year, m->file_flag);
    const std::string before = track::annotation_title(*m, sel, &rows.back());
    EXPECT_EQ(before, "sample.SCI: dives 1-150, newest dive 150 ended 2025-08-01 22:58 UTC");
    track::add_progress(rows, *m->route);
    const std::string title = track::annotation_title(*m, sel, &rows.back());
    EXPECT_EQ(title, before + "; next: SEAMOUNT, 6.0 km, losing ground");
    EXPECT_LE(title.size(), 132u);  // the letters a text of the stroke font holds
    EXPECT_EQ(track::annotation_title(*m, sel, &rows[4]),
              "sample.SCI: dives 1-150, newest dive 5 ended 2025-07-20 14:25 UTC; next: SLOPE, 19.7 km, closing, "
              "arriving 2025-07-21 12:42 UTC");
}

}  // namespace
