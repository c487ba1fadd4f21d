// The command line of the real binary: each option, each bad value and
// what it ends with (status, the one line), the keys after a command line
// without -o, and output files that replace the old one only when
// complete.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qpl_support.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A scratch folder holding the sample mission as S.SCI and B.bathy.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path src = TRACK_SOURCE_DIR;
        fs::copy(src / "data/sample.SCI", dir_.path() / "S.SCI");
        fs::copy(src / "data/sample.bathy", dir_.path() / "B.bathy");
    }

    // Runs track with args in the scratch folder, no display, input as its
    // standard input; prefix goes before the command (e.g. a ulimit).
    Outcome run(const std::string& args, const std::string& input = "", const std::string& prefix = "") {
        qpltest::write_file(dir_.path() / ".input", input);
        const std::string cmd = "cd '" + dir_.path().string() + "' && " + prefix +
                                "env -u DISPLAY -u WAYLAND_DISPLAY '" TRACK_BINARY "' " + args +
                                " <.input >.out 2>.err";
        const int rc = std::system(cmd.c_str());
        Outcome o;
        o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        o.out = qpltest::read_file(dir_.path() / ".out");
        o.err = qpltest::read_file(dir_.path() / ".err");
        fs::remove(dir_.path() / ".input");
        fs::remove(dir_.path() / ".out");
        fs::remove(dir_.path() / ".err");
        return o;
    }

    // Every name in the folder apart from the inputs.
    std::vector<std::string> made() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            const std::string n = e.path().filename().string();
            if (n != "S.SCI" && n != "B.bathy") names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path at(const std::string& name) const { return dir_.path() / name; }

    qpltest::ScratchDir dir_;
};

using Names = std::vector<std::string>;

TEST_F(CommandLine, HelpListsEveryOptionWithItsDefault) {
    const Outcome o = run("--help");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("track [OPTIONS] SCIFILE BATHYFILE"), std::string::npos) << o.out;
    for (const char* opt : {"--dives", "--scale", "--skip", "--label-every", "--smooth", "--orientation", "--output",
                            "--size", "--fit", "--year", "--refresh"}) {
        const std::size_t at = o.out.find(opt);
        ASSERT_NE(at, std::string::npos) << opt;
        const std::string line = o.out.substr(at, o.out.find('\n', o.out.find('\n', at) + 1) - at);
        EXPECT_NE(line.find("default"), std::string::npos) << opt << " shows no default: " << line;
    }
    for (const char* opt : {"-o,", "--help", "--version", "-q,--quiet", "--format FORMAT"}) EXPECT_NE(o.out.find(opt), std::string::npos) << opt;
    // The formats, one line each: the extension in a column of its own.
    for (const char* line : {"FORMATS:\n  .eps      Encapsulated PostScript\n",
                             "\n  .webp     WebP picture (lossless)\n  .kml      KML 2.2: ",
                             "\n  .geojson  GeoJSON (RFC 7946): ",
                             "\n  .html     a web page: the map with the numbers of the dive under the pointer\n"})
        EXPECT_NE(o.out.find(line), std::string::npos) << line;
    EXPECT_EQ(run("-h").out, o.out);
    // Help wins over any fault in the rest of the line.
    EXPECT_EQ(run("--bogus --help").out, o.out);
}

TEST_F(CommandLine, VersionIsOneLineWhateverElseIsGiven) {
    for (const char* args : {"--version", "--version S.SCI", "--versoin --version", "--version --dives x"}) {
        const Outcome o = run(args);
        EXPECT_EQ(o.status, 0) << args;
        EXPECT_EQ(o.out, "track 1.0.0\n") << args;
        EXPECT_EQ(o.err, "") << args;
    }
}

TEST_F(CommandLine, UsageErrorsAreOneLineAndStatusTwo) {
    const std::string extras_hint = " (one SCIFILE, one BATHYFILE, and -o before each output)";
    const struct {
        const char* args;
        std::string line;
    } cases[] = {
        // A mistyped option is named, with the nearest option when one is
        // close, before any file it leaves without a place.
        {"--bogus S.SCI B.bathy", "unknown option --bogus"},
        {"--tragets t.targets S.SCI B.bathy", "unknown option --tragets; did you mean --targets?"},
        {"--versoin", "unknown option --versoin; did you mean --version?"},
        {"--dives=1,3 --scal=2 S.SCI B.bathy", "unknown option --scal; did you mean --scale?"},
        {"--dives -3,5 --extnet mission S.SCI B.bathy", "unknown option --extnet; did you mean --extent?"},
        {"-o -y.png -x S.SCI B.bathy", "unknown option -x"},
        {"-qx S.SCI B.bathy", "unknown option -x"},
        {"S.SCI", "BATHYFILE is required"},
        {"S.SCI B.bathy extra", "The following argument was not expected: extra" + extras_hint},
        // One -o takes one name: a second picture name is a positional
        // argument, and one too many.
        {"-o c4.png c4.svg S.SCI B.bathy", "The following argument was not expected: B.bathy" + extras_hint},
        {"-o a.png S.SCI B.bathy extra", "The following argument was not expected: extra" + extras_hint},
        {"S.SCI B.bathy --skip", "--skip: 1 required N missing"},
        {"--dives 3 S.SCI B.bathy", "--dives: \"3\" is not FIRST,LAST"},
        {"--dives 1,2,3 S.SCI B.bathy", "--dives: \"1,2,3\" is not FIRST,LAST"},
        {"--dives a,3 S.SCI B.bathy", "--dives: \"a\" is not an integer"},
        {"--dives 1,2.5 S.SCI B.bathy", "--dives: \"2.5\" is not an integer"},
        {"--scale 1x S.SCI B.bathy", "--scale: \"1x\" is not a number"},
        {"--scale inf S.SCI B.bathy", "--scale: \"inf\" is not a number"},
        {"--scale 1e99 S.SCI B.bathy", "--scale: \"1e99\" is not a number"},
        {"--scale 1e6 -o a.png S.SCI B.bathy", "--scale: INCHES_PER_M_S must be above 0 and at most 100"},
        {"--scale 100.01 -o a.png S.SCI B.bathy", "--scale: INCHES_PER_M_S must be above 0 and at most 100"},
        {"--scale 0 -o a.png S.SCI B.bathy", "--scale: INCHES_PER_M_S must be above 0 and at most 100"},
        {"--scale -2 -o a.png S.SCI B.bathy", "--scale: INCHES_PER_M_S must be above 0 and at most 100"},
        {"--skip 2.5 S.SCI B.bathy", "--skip: \"2.5\" is not an integer"},
        {"--skip 99999999999x S.SCI B.bathy", "--skip: \"99999999999x\" is not an integer"},
        {"--dives 1,- S.SCI B.bathy", "--dives: \"-\" is not an integer"},
        {"--label-every x S.SCI B.bathy", "--label-every: \"x\" is not an integer"},
        {"--smooth -1 S.SCI B.bathy", "--smooth: N must be 0 to 10000"},
        {"--smooth 10001 S.SCI B.bathy", "--smooth: N must be 0 to 10000"},
        {"--orientation up S.SCI B.bathy", "--orientation: \"up\" is not auto, portrait or landscape"},
        {"--size 100x S.SCI B.bathy", "--size: \"100x\" is not WIDTH or WIDTHxHEIGHT"},
        {"--size x100 S.SCI B.bathy", "--size: \"x100\" is not WIDTH or WIDTHxHEIGHT"},
        {"--size 10001 S.SCI B.bathy", "--size: each side must be 1 to 10000 pixels"},
        {"--size 0x10 S.SCI B.bathy", "--size: each side must be 1 to 10000 pixels"},
        {"--size 10x10001 S.SCI B.bathy", "--size: each side must be 1 to 10000 pixels"},
        {"-o map.gif S.SCI B.bathy", "--output: \"map.gif\" does not end in one of .eps, .pdf, .svg, .png, .webp, .kml, .geojson, .csv, .html"},
        {"-o map S.SCI B.bathy", "--output: \"map\" does not end in one of .eps, .pdf, .svg, .png, .webp, .kml, .geojson, .csv, .html"},
        {"-o .png S.SCI B.bathy", "--output: \".png\" does not end in one of .eps, .pdf, .svg, .png, .webp, .kml, .geojson, .csv, .html"},
        {"-o S.SCI B.bathy", "BATHYFILE is required"},
        {"-o 'dv%4d.png' S.SCI B.bathy",
         "--output: \"dv%4d.png\": a \"%\" must start %d, %0Nd (N from 1 to 9) or %%"},
        {"-o a.png -o 'b%s.kml' S.SCI B.bathy",
         "--output: \"b%s.kml\": a \"%\" must start %d, %0Nd (N from 1 to 9) or %%"},
        {"-o a.png -o b.gif S.SCI B.bathy",
         "--output: \"b.gif\" does not end in one of .eps, .pdf, .svg, .png, .webp, .kml, .geojson, .csv, .html"},
        {"-o 1.png -o 2.png -o 3.png -o 4.png -o 5.png -o 6.png -o 7.png -o 8.png -o 9.png -o 10.png -o 11.png "
         "-o 12.png -o 13.png -o 14.png -o 15.png -o 16.png -o 17.png S.SCI B.bathy",
         "--output: at most 16 files in one run"},
        {"--fit crop -o a.png S.SCI B.bathy", "--fit: \"crop\" is not page or map"},
        // The same file twice would be written twice and kept once.
        {"-o a.png -o a.png S.SCI B.bathy", "--output: \"a.png\" is named twice"},
        {"-o a.csv -o ./a.csv S.SCI B.bathy", "--output: \"./a.csv\" is named twice"},
        {"-o - S.SCI B.bathy", "--output: - (standard output) needs --format"},
        {"-o - -o - --format csv S.SCI B.bathy", "--output: \"-\" is named twice"},
        {"--format png -o a.png S.SCI B.bathy", "--format: only for -o - (standard output)"},
        {"--format gif -o - S.SCI B.bathy",
         "--format: \"gif\" is not one of eps, pdf, svg, png, webp, kml, geojson, csv, html"},
        {"--year 26x -o a.csv S.SCI B.bathy", "--year: \"26x\" is not an integer"},
        {"--year 0 -o a.csv S.SCI B.bathy", "--year: YYYY must be 1 to 9999"},
        {"--year 10000 -o a.csv S.SCI B.bathy", "--year: YYYY must be 1 to 9999"},
        // Every dive's files: each needs a name of its own, and a file.
        {"--each-dive S.SCI B.bathy", "--each-dive: needs -o FILE, named by its dive (%d or %0Nd)"},
        {"--each-dive -o '100%%.png' S.SCI B.bathy", "--each-dive: needs -o FILE, named by its dive (%d or %0Nd)"},
        {"--write-dives 3,4 -o d%d.png S.SCI B.bathy", "--write-dives: only with --each-dive"},
        {"--each-dive --write-dives 3 -o d%d.png S.SCI B.bathy", "--write-dives: \"3\" is not FIRST,LAST"},
        {"--each-dive --write-dives 5,4 -o d%d.png S.SCI B.bathy", "--write-dives: 5,4 is not a range within --dives"},
        {"--each-dive --write-dives 0,4 -o d%d.png S.SCI B.bathy", "--write-dives: 0,4 is not a range within --dives"},
        {"--each-dive --dives 10,20 --write-dives 9,12 -o d%d.png S.SCI B.bathy",
         "--write-dives: 9,12 is not a range within --dives"},
        {"--each-dive --dives 10,20 --write-dives 12,21 -o d%d.png S.SCI B.bathy",
         "--write-dives: 12,21 is not a range within --dives"},
        {"--each-dive -o d%d.png -o - --format png S.SCI B.bathy",
         "--each-dive: - (standard output) cannot take a file for each dive"},
        {"--each-dive --jobs 0 -o d%d.png S.SCI B.bathy", "--jobs: N must be 1 to 256"},
        {"--each-dive --jobs 257 -o d%d.png S.SCI B.bathy", "--jobs: N must be 1 to 256"},
        {"--each-dive --jobs two -o d%d.png S.SCI B.bathy", "--jobs: \"two\" is not an integer"},
        {"--extent all -o d%d.png S.SCI B.bathy", "--extent: \"all\" is not dives or mission"},
        // Two patterns that give one file for two dives of the run.
        {"--each-dive -o 'o/a%d.csv' -o 'o/a1%d.csv' S.SCI B.bathy",
         "--output: \"o/a%d.csv\" for dive 11 and \"o/a1%d.csv\" for dive 1 both name o/a11.csv"},
        {"--dives 5,5000 -o 'dv%04d.png' -o 'dv%d.png' S.SCI B.bathy",
         "--output: \"dv%04d.png\" for dive 1000 and \"dv%d.png\" for dive 1000 both name dv1000.png"},
        {"--dives 5,50 -o 'dv%02d.png' -o 'dv50.png' S.SCI B.bathy",
         "--output: \"dv%02d.png\" for dive 50 and \"dv50.png\" both name dv50.png"},
        // A page's reloads: minutes, and a page to reload.
        {"--refresh 5 -o a.png -o a.csv S.SCI B.bathy", "--refresh: only with -o FILE.html"},
        {"--refresh 5 S.SCI B.bathy", "--refresh: only with -o FILE.html"},
        {"--refresh 5 -o - --format svg S.SCI B.bathy", "--refresh: only with -o FILE.html"},
        {"--refresh 0 -o a.html S.SCI B.bathy", "--refresh: MINUTES must be 1 to 1440"},
        {"--refresh 1441 -o a.html S.SCI B.bathy", "--refresh: MINUTES must be 1 to 1440"},
        {"--refresh -3 -o a.html S.SCI B.bathy", "--refresh: MINUTES must be 1 to 1440"},
        {"--refresh 2.5 -o a.html S.SCI B.bathy", "--refresh: \"2.5\" is not an integer"},
        {"--target A -o a.csv S.SCI B.bathy", "--target: only with --targets"},
        {"--targets '' -o a.csv S.SCI B.bathy", "--targets: FILE is empty"},
        {"--targets t.csv --target '' -o a.csv S.SCI B.bathy", "--target: NAME is empty"},
        {"--targets t.csv --targets u.csv -o a.csv S.SCI B.bathy", "--targets: given more than once"},
        {"--targets t.csv --target A --target B -o a.csv S.SCI B.bathy", "--target: given more than once"},
        {"--target A --targets t.csv --target A -o a.csv S.SCI B.bathy", "--target: given more than once"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, 2) << c.args;
        EXPECT_EQ(o.err, std::string("track: ") + c.line + "; try --help\n") << c.args;
        EXPECT_EQ(o.out, "") << c.args;
        EXPECT_EQ(made(), Names{}) << c.args;
    }
}

// A targets file that cannot be used ends the run with its one line, and
// nothing is written; a good one adds the progress columns to the table.
TEST_F(CommandLine, TargetsFileFaultsEndTheRunAndGoodOnesAddColumns) {
    qpltest::write_file(dir_.path() / "t.csv", "name,lat,lon,radius_m,goto\nA,43.6,10.9,2000,B\nB,43.3,11.0,2000,B\n");
    qpltest::write_file(dir_.path() / "bad.targets", "/ route\nA lat=4336.0 lon=1054.0 radius=2000 goto=Z\n");
    const struct {
        const char* args;
        const char* line;
    } cases[] = {
        {"--targets none.targets", "track: No file none.targets to read: No such file or directory\n"},
        {"--targets bad.targets", "track: Targets file bad.targets, line 2: goto names \"Z\", which no target of the file is\n"},
        {"--targets t.csv --target C", "track: --target: no target named \"C\" in t.csv\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(std::string(c.args) + " -o map.png -o t.csv2.csv S.SCI B.bathy");
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_EQ(o.err, c.line) << c.args;
        EXPECT_EQ(made(), (Names{"bad.targets", "t.csv"})) << c.args;
    }
    const Outcome o = run("-q --targets t.csv --target B -o - --format csv S.SCI B.bathy");
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string head = o.out.substr(0, o.out.find('\n'));
    EXPECT_TRUE(head.ends_with(
        ",current,target,target_distance_km,target_bearing_deg,made_good_cm_s,route_left_km,eta,progress"))
        << head;
    const std::string first = o.out.substr(head.size() + 1, o.out.find('\n', head.size() + 1) - head.size() - 1);
    // Started at B, the last of the route: no time known, so the arrival
    // is in days.
    EXPECT_NE(first.find(",B,"), std::string::npos) << first;
    EXPECT_TRUE(first.ends_with(" days,closing")) << first;
}

// A target far from every dive is drawn as read, with a warning that
// names it and its line (quiet or not), and says which of its values look
// like decimal degrees where the file takes degrees and minutes.
TEST_F(CommandLine, FarTargetsAreWarnedOfAndDrawn) {
    const struct {
        const char* what;
        std::string file;
        std::string err;
    } cases[] = {
        {"the sample's route", "SLOPE lat=4340.0 lon=1054.0 radius=2000 goto=SLOPE\n", ""},
        {"its latitude in decimal degrees",
         "/ route\nSLOPE lat=43.667 lon=1054.0 radius=2000 goto=CANYON\nCANYON lat=4318.0 lon=1102.0 radius=2000 "
         "goto=CANYON\n",
         "track: warning: Targets file t.targets, line 2: target SLOPE lies 4678 km from every dive of the mission; "
         "its lat read as decimal degrees would put it near them, but the file takes degrees and minutes "
         "(DDMM.MMM)\n"},
        {"a CSV whose target lost its sign", "name,lat,lon,radius_m\nA,-43.6,10.9,2000\n",
         "track: warning: Targets file t.targets, line 2: target A lies 9607 km from every dive of the mission\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qpltest::write_file(dir_.path() / "t.targets", c.file);
        const Outcome o = run("-q --targets t.targets -o t.csv S.SCI B.bathy");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(made(), (Names{"t.csv", "t.targets"}));
        fs::remove(dir_.path() / "t.csv");
    }
}

TEST_F(CommandLine, RefusedValuesEndWithTheDialoguesLine) {
    const struct {
        const char* args;
        const char* line;
    } cases[] = {
        {"--dives 0,5", "track: First dive must be 1 or more\n"},
        {"--dives -3,5", "track: First dive must be 1 or more\n"},
        {"--dives -99999999999,5", "track: First dive must be 1 or more\n"},
        {"--dives 9,3", "track: First dive must not come after the last dive 3\n"},
        // The last dive is lowered to the file's 150 first, as in the dialogue.
        {"--dives 200,300", "track: First dive must not come after the last dive 150\n"},
        {"--dives 99999999999,99999999999", "track: First dive must not come after the last dive 150\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(std::string(c.args) + " -o map.png S.SCI B.bathy");
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_EQ(o.err, c.line) << c.args;
        EXPECT_EQ(o.out, "") << c.args;
        EXPECT_EQ(made(), Names{}) << c.args;
    }
    const Outcome none = run("-o map.png none.SCI B.bathy");
    EXPECT_EQ(none.status, 1);
    // The system's reason follows the reader's line (the dialogue prints
    // the line alone).
    EXPECT_EQ(none.err, "track: No file none.SCI to read: No such file or directory\n"
                        "track: Cannot plot without the science file none.SCI\n");
    const Outcome grid = run("-o map.png S.SCI none.bathy");
    EXPECT_EQ(grid.status, 1);
    EXPECT_EQ(grid.err, "track: Could not open XYMAP file none.bathy: No such file or directory\n");
    fs::create_directory(at("locked"));
    qpltest::write_file(at("locked/B.bathy"), "");
    fs::permissions(at("locked/B.bathy"), fs::perms::none);
    const Outcome locked = run("-o map.png S.SCI locked/B.bathy");
    fs::remove_all(at("locked"));
    EXPECT_EQ(locked.status, 1);
    if (::geteuid() != 0) {
        EXPECT_EQ(locked.err, "track: Could not open XYMAP file locked/B.bathy: Permission denied\n");
    }
    EXPECT_EQ(made(), Names{});
}

// A science file still being written (or cut in its transfer) and one
// with a damaged dive: a run draws every whole dive, says on standard
// error which dive it left out and why, and ends well; the pictures of
// the dives before it are those of the whole file. The dialogue stops
// there, as it always has.
TEST_F(CommandLine, CutAndDamagedFilesDrawEveryWholeDive) {
    const std::string whole = qpltest::read_file(at("S.SCI"));
    // Dive 50's record: its header, its second line and 16 profile lines.
    const std::size_t dive50 = whole.find("\n 50 ") + 1;
    const std::size_t second50 = whole.find('\n', dive50) + 1;
    const std::size_t profile50 = whole.find('\n', second50) + 1;
    const std::size_t profile53 = [&] {
        std::size_t at = profile50;
        for (int k = 0; k < 3; ++k) at = whole.find('\n', at) + 1;
        return at;
    }();
    std::string bad_profile = whole, bad_counts = whole;
    bad_profile[profile53 + 10] = 'Q';   // a letter in profile line 4
    bad_counts[second50 + 8] = 'x';      // a letter in the count of profile lines
    const std::string left_out = "track: warning: dive 50 left out: TALVERO read error RD_SCI. ";
    const struct {
        const char* name;
        std::string text;
        std::string err;
        bool read_on;          // the dives after 50 are read
        const char* dialogue;  // the dialogue's last line
    } cases[] = {
        {"cut.SCI", whole.substr(0, profile53),
         left_out + "Profile line 4 dive 50\ntrack: KORVEN finished RD_SCI after dive 49 of 150\n", false,
         " TALVERO read error RD_SCI. Profile line 4 dive 50\n"},
        {"profile.SCI", bad_profile, left_out + "Profile line 4 dive 50\n", true,
         " TALVERO read error RD_SCI. Profile line 4 dive 50\n"},
        {"counts.SCI", bad_counts,
         "track: warning: dives 50 to 150 left out, the reading stopped at dive 50: TALVERO read error RD_SCI. "
         "Line 2 of dive 50\n",
         false, " TALVERO read error RD_SCI. Line 2 of dive 50\n"},
    };
    ASSERT_EQ(run("-q --dives 1,49 -o whole.eps -o whole.csv S.SCI B.bathy").status, 0);
    ASSERT_EQ(run("-q --dives 51,150 -o after.csv S.SCI B.bathy").status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qpltest::write_file(at(c.name), c.text);
        const Outcome o = run(std::string("-q -o cut.eps -o cut.csv ") + c.name + " B.bathy");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, c.err);
        // Dive 50 has no record (no time, no position, the file's flag is
        // the missing mark); the others are as the whole file has them.
        const auto rows = qpltest::lines(qpltest::read_file(at("cut.csv")));
        ASSERT_EQ(rows.size(), 151u);
        EXPECT_EQ(rows[50].substr(0, 13), "50" + std::string(11, ',')) << rows[50];
        EXPECT_NE(rows[50].find(",9,"), std::string::npos) << rows[50];
        ASSERT_EQ(run(std::string("-q --dives 1,49 -o part.eps -o part.csv ") + c.name + " B.bathy").status, 0);
        EXPECT_TRUE(qpltest::read_file(at("part.eps")) == qpltest::read_file(at("whole.eps")));
        EXPECT_EQ(qpltest::read_file(at("part.csv")), qpltest::read_file(at("whole.csv")));
        const auto after = qpltest::lines(qpltest::read_file(at("after.csv")));
        if (c.read_on) {
            EXPECT_TRUE(std::equal(after.begin() + 1, after.end(), rows.begin() + 51));
        } else {
            EXPECT_EQ(rows[150].substr(0, 14), "150" + std::string(11, ',')) << rows[150];
        }
        // The dialogue stops at the dive, with the reader's line.
        const Outcome d = run("", std::string(c.name) + "\nB.bathy\n");
        EXPECT_EQ(d.status, 1);
        EXPECT_TRUE(d.out.ends_with(c.dialogue)) << d.out;
        EXPECT_EQ(d.err, "");
    }
}

// The map under a picture (the shading, the frame, the caption: all an
// EPS file draws before the currents' line width) is sized on the
// currents as read, however many smoothing passes the arrows show: at
// this scale the smoothed currents would widen the map otherwise. So for
// a single picture on the mission's extent, and for every picture of an
// archive on the one map of its range.
TEST_F(CommandLine, ExtentMissionWithSmoothingSizesOnTheCurrentsAsRead) {
    const auto map_part = [&](const std::string& name) {
        const std::string eps = qpltest::read_file(at(name));
        const std::size_t vectors = eps.find("\n        10 setlinewidth\n");
        EXPECT_NE(vectors, std::string::npos) << name;
        return eps.substr(0, vectors);
    };
    const std::string common = "-q --scale 10 --extent mission ";
    ASSERT_EQ(run(common + "-o read.eps S.SCI B.bathy").status, 0);
    ASSERT_EQ(run(common + "--smooth 3 -o smoothed.eps S.SCI B.bathy").status, 0);
    EXPECT_NE(qpltest::read_file(at("read.eps")), qpltest::read_file(at("smoothed.eps")));
    EXPECT_TRUE(map_part("smoothed.eps") == map_part("read.eps"));
    const std::string archive = common + "--each-dive --dives 140,150 ";
    ASSERT_EQ(run(archive + "-o r%d.eps S.SCI B.bathy").status, 0);
    ASSERT_EQ(run(archive + "--smooth 3 -o s%d.eps S.SCI B.bathy").status, 0);
    for (int d = 140; d <= 150; ++d) {
        const std::string n = std::to_string(d);
        EXPECT_TRUE(map_part("s" + n + ".eps") == map_part("r" + n + ".eps")) << d;
    }
}

// An archive run with --year: every dive's table holds the times the year
// gives, each the first lines of the whole range's table, whichever
// worker wrote it.
TEST_F(CommandLine, ArchiveWithYearFillsTheTimesOfEveryDivesTable) {
    ASSERT_EQ(run("-q --year 2025 --dives 1,8 -o all.csv S.SCI B.bathy").status, 0);
    ASSERT_EQ(run("-q --year 2025 --each-dive --jobs 3 --dives 1,8 -o t%d.csv S.SCI B.bathy").status, 0);
    const auto all = qpltest::lines(qpltest::read_file(at("all.csv")));
    ASSERT_EQ(all.size(), 9u);
    EXPECT_TRUE(all[8].starts_with("8,2025-07-2")) << all[8];
    for (std::size_t d = 1; d <= 8; ++d) {
        const auto rows = qpltest::lines(qpltest::read_file(at("t" + std::to_string(d) + ".csv")));
        EXPECT_EQ(rows, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(d) + 1))
            << d;
    }
}

TEST_F(CommandLine, EachFormatIsWrittenAndReadBack) {
    // Any letter case names the format.
    for (const char* name : {"map.eps", "map.PDF", "map.Svg", "map.png"}) {
        const Outcome o = run(std::string("--dives 1,150 -o ") + name + " S.SCI B.bathy");
        EXPECT_EQ(o.status, 0) << name << o.err;
        // Nothing is asked; the only line is the grid file's title, on
        // standard error, and --quiet silences it.
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "track: Sample shelf, slope and seamount: depths in metres on a 0.01 degree grid\n");
    }
    const Outcome quiet = run("--quiet -o quiet.eps S.SCI B.bathy");
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out + quiet.err, "");
    EXPECT_TRUE(qpltest::read_file(at("quiet.eps")) == qpltest::read_file(at("map.eps")));
    fs::remove(at("quiet.eps"));
    EXPECT_EQ(made(), (Names{"map.PDF", "map.Svg", "map.eps", "map.png"}));
    qpltest::expect_gs_renders_file(at("map.eps"));
    const std::string q = "'" + dir_.path().string() + "/";
    EXPECT_EQ(std::system(("pdfinfo " + q + "map.PDF' | grep -q 'Page size: *576 x 720 pts'").c_str()), 0);
    EXPECT_EQ(std::system(("rsvg-convert -f png " + q + "map.Svg' >/dev/null").c_str()), 0);
    EXPECT_EQ(std::system(("identify -format '%m %wx%h' " + q + "map.png' | grep -qx 'PNG 1058x894'").c_str()), 0);
}

TEST_F(CommandLine, OptionsReachTheMap) {
    // Landscape page, PNG size, smoothing like S pressed twice: all seen
    // in the files.
    ASSERT_EQ(run("--orientation landscape -o l.pdf S.SCI B.bathy").status, 0);
    const std::string q = "'" + dir_.path().string() + "/";
    EXPECT_EQ(std::system(("pdfinfo " + q + "l.pdf' | grep -q 'Page size: *720 x 576 pts'").c_str()), 0);
    ASSERT_EQ(run("--size 400X300 -o s.png S.SCI B.bathy").status, 0);
    EXPECT_EQ(std::system(("identify -format '%wx%h' " + q + "s.png' | grep -qx '400x300'").c_str()), 0);

    ASSERT_EQ(run("--smooth 2 --skip 3 --label-every 2 --scale 3 -o smooth.eps S.SCI B.bathy").status, 0);
    ASSERT_EQ(run("", "S.SCI\nB.bathy\n1 150\n3\n3\n2\nS\nS\nH\n").status, 0);
    EXPECT_TRUE(qpltest::read_file(at("smooth.eps")) == qpltest::read_file(at("OUT01.EPS")));
    ASSERT_EQ(run("-o plain.eps S.SCI B.bathy").status, 0);
    EXPECT_FALSE(qpltest::read_file(at("smooth.eps")) == qpltest::read_file(at("plain.eps")));
}

TEST_F(CommandLine, WithoutOutputTheKeysWorkAtTheConsole) {
    // H makes the hard copy of the map the options describe.
    Outcome o = run("--dives 1,150 S.SCI B.bathy", "H\n");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find(" (H)ardcopy, (S)mooth, (R)estart or (Q)uit:\n Open OUT01.EPS\n"), std::string::npos)
        << o.out;
    EXPECT_TRUE(qpltest::read_file(at("OUT01.EPS")) ==
                qpltest::read_file(fs::path(TRACK_SOURCE_DIR) / "tests/golden/sample.EPS"));
    // R asks the range and the three numbers at the console, with the whole name.
    o = run("S.SCI B.bathy", "R\n0 5\n1 20\n1.5\n1\n2\nQ\n");
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find(" Of 150 give first,last dive to plot from S.SCI\n First dive must be 1 or more\n"
                         " Of 150 give first,last dive to plot from S.SCI\n Give inches per m/s"),
              std::string::npos)
        << o.out;
    // The end of the console input ends the run like any input error.
    o = run("S.SCI B.bathy", "");
    EXPECT_EQ(o.status, 1);
}

TEST_F(CommandLine, NamesAreUsedWhole) {
    // Past the dialogue's 40 characters.
    const std::string sub = "a_folder_whose_name_alone_runs_past_forty_characters";
    fs::create_directory(at(sub));
    fs::copy(at("S.SCI"), at(sub) / "S.SCI");
    const Outcome o = run("-o " + sub + "/map.svg " + sub + "/S.SCI B.bathy");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(fs::exists(at(sub) / "map.svg"));
    // A netCDF grid too is told and read by its whole name.
    const std::string cdl = std::string(TRACK_SOURCE_DIR) + "/tests/fixtures/nc/gebco_1min.cdl";
    ASSERT_EQ(std::system(("ncgen -o '" + (at(sub) / "grid.nc").string() + "' '" + cdl + "'").c_str()), 0);
    const Outcome g = run("-o " + sub + "/map.png S.SCI " + sub + "/grid.nc");
    EXPECT_EQ(g.status, 0) << g.out;
    EXPECT_TRUE(fs::exists(at(sub) / "map.png"));
}

// Output replaces the old file only when complete; any failure leaves the
// old one and no temporary file.
TEST_F(CommandLine, FailedWritesLeaveTheOldFileAndNoTemporary) {
    for (const char* name : {"map.eps", "map.pdf", "map.svg", "map.png"}) {
        SCOPED_TRACE(name);
        qpltest::write_file(at(name), "the old map\n");
        ::chmod(at(name).c_str(), 0640);
        // A file-size limit of 8 blocks: every map is larger.
        Outcome o = run(std::string("-o ") + name + " S.SCI B.bathy", "", "ulimit -f 8; ");
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find(std::string("track: Cannot write ") + name + ": File too large\n"), std::string::npos)
            << o.err;
        EXPECT_EQ(made(), Names{name});
        EXPECT_EQ(qpltest::read_file(at(name)), "the old map\n");
        // A fatal input error.
        qpltest::write_file(at("bad.bathy"), "title\n4 4 0\n1 2 3 4\n4 3 2 1\n1 2 x\n");
        o = run(std::string("-o ") + name + " S.SCI bad.bathy");
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find("track: Input error in bad.bathy"), std::string::npos) << o.err;
        fs::remove(at("bad.bathy"));
        EXPECT_EQ(made(), Names{name});
        EXPECT_EQ(qpltest::read_file(at(name)), "the old map\n");
        // Success: replaced, with the old file's permissions.
        o = run(std::string("-o ") + name + " S.SCI B.bathy");
        EXPECT_EQ(o.status, 0) << o.out;
        EXPECT_EQ(made(), Names{name});
        EXPECT_NE(qpltest::read_file(at(name)), "the old map\n");
        struct stat st {};
        ASSERT_EQ(::stat(at(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        fs::remove(at(name));
    }
}

TEST_F(CommandLine, OutputThatCannotBeMadeIsOneLine) {
    fs::create_directory(at("taken.png"));
    const struct {
        const char* args;
        const char* line;
    } cases[] = {
        {"-o nowhere/map.png S.SCI B.bathy", "track: Cannot create nowhere/map.png: No such file or directory\n"},
        {"-o taken.png S.SCI B.bathy", "track: Cannot write taken.png: Is a directory\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, 1) << c.args;
        ASSERT_GE(o.err.size(), std::string(c.line).size()) << o.err;
        EXPECT_EQ(o.err.substr(o.err.size() - std::string(c.line).size()), c.line) << c.args;
        EXPECT_EQ(made(), Names{"taken.png"}) << c.args;
    }
    EXPECT_TRUE(fs::is_directory(at("taken.png")));
}

// A target that cannot take its file is found before any old file is
// replaced: with the folder last among 16 outputs, the 15 old files stay.
TEST_F(CommandLine, AFolderAmongTheOutputsReplacesNone) {
    std::string args;
    Names old;
    for (int i = 1; i <= 15; ++i) {
        const std::string name = "t" + std::to_string(i) + (i % 2 ? ".csv" : ".kml");
        qpltest::write_file(at(name), "old\n");
        args += "-o " + name + " ";
        old.push_back(name);
    }
    fs::create_directory(at("c.pdf"));
    old.push_back("c.pdf");
    std::sort(old.begin(), old.end());
    const Outcome o = run(args + "-o c.pdf S.SCI B.bathy");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("track: Cannot write c.pdf: Is a directory\n"), std::string::npos) << o.err;
    EXPECT_EQ(made(), old);
    for (const std::string& name : old)
        if (name != "c.pdf") {
            EXPECT_EQ(qpltest::read_file(at(name)), "old\n") << name;
        }
}

// A name from the command line is the file's whole name, trailing blanks
// too; the dialogue's field drops them (dialogue_test).
TEST_F(CommandLine, NamesKeepTheirTrailingBlanks) {
    fs::copy(at("S.SCI"), at("m.SCI "));
    qpltest::write_file(at("m.SCI"), "not a science file\n");
    fs::copy(at("B.bathy"), at("G "));
    const Outcome o = run("--quiet -o u.csv 'm.SCI ' 'G '");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(qpltest::lines(qpltest::read_file(at("u.csv"))).size(), 151u);
    const Outcome missing = run("-o v.csv 'S.SCI  ' B.bathy");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("track: No file S.SCI   to read"), std::string::npos) << missing.err;
}

TEST_F(CommandLine, ValuesAtTheEndsOfTheirRanges) {
    // A last dive of any size is the file's last; so is a skip past it.
    ASSERT_EQ(run("--quiet -o all.eps S.SCI B.bathy").status, 0);
    ASSERT_EQ(run("--quiet --dives 1,99999999999 -o huge.eps S.SCI B.bathy").status, 0);
    EXPECT_TRUE(qpltest::read_file(at("all.eps")) == qpltest::read_file(at("huge.eps")));
    ASSERT_EQ(run("--quiet --skip 99999999999 --label-every -99999999999 -o skip.eps S.SCI B.bathy").status, 0);
    // The largest scale draws in every format.
    for (const char* name : {"s.eps", "s.pdf", "s.svg", "s.png", "s.webp", "s.html"}) {
        const Outcome o = run(std::string("--quiet --scale 100 -o ") + name + " S.SCI B.bathy");
        EXPECT_EQ(o.status, 0) << name << ": " << o.err;
        EXPECT_GT(fs::file_size(at(name)), 1000u) << name;
    }
}

// Any name the folder takes is taken, though the temporary name is longer.
TEST_F(CommandLine, OutputNamesUpToTheLongestTheFolderTakes) {
    for (const std::size_t length : {248u, 251u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".csv";
        const Outcome o = run("--quiet -o " + name + " S.SCI B.bathy");
        EXPECT_EQ(o.status, 0) << length << ": " << o.err;
        EXPECT_TRUE(fs::exists(at(name))) << length;
        fs::remove(at(name));
    }
    const Outcome o = run("--quiet -o " + std::string(252, 'n') + ".csv S.SCI B.bathy");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(": File name too long\n"), std::string::npos) << o.err;
    EXPECT_EQ(made(), Names{});
}

// Options that do nothing in a run say so, once each, and the run goes on.
TEST_F(CommandLine, IgnoredOptionsWarn) {
    const std::string fit = "track: warning: --fit is ignored: no output is a PDF, SVG, PNG or WebP picture or a web page\n";
    const std::string annotate =
        "track: warning: --annotate is ignored: no output is a picture (the web page always shows the title and the "
        "ring)\n";
    const std::string extent = "track: warning: --extent is ignored: no output draws the map\n";
    const std::string size = "track: warning: --size is ignored: no output is a PNG or WebP picture\n";
    const std::string jobs = "track: warning: --jobs is ignored: only --each-dive draws pictures at once\n";
    const struct {
        const char* args;
        std::string err;
    } cases[] = {
        {"--fit map -o a.eps", fit},
        {"--fit page -o a.kml -o a.csv", fit},
        {"--fit page -o a.html -o a.csv", ""},
        {"--fit page -o b.eps -o b.png", ""},
        {"--fit map -o - --format svg", ""},
        {"--year 2025 -o c.csv", ""},
        {"--annotate -o c.csv", annotate},
        {"--annotate -o c.html -o c.kml", annotate},
        {"--annotate -o c.eps", ""},
        {"--annotate -o - --format webp", ""},
        {"--extent mission -o c.csv", extent},
        {"--extent dives -o c.csv", ""},
        {"--extent mission -o c.kml", ""},
        {"--extent mission -o c.geojson -o c.csv", ""},
        {"--size 300 -o c.pdf -o c.csv", size},
        {"--size 300 -o - --format png", ""},
        {"--size 300x200 -o c.webp", ""},
        {"--jobs 2 -o d%d.csv", jobs},
        {"--jobs 1 --each-dive --dives 1,2 -o d%d.csv", ""},
        {"--annotate --extent mission --size 300 --jobs 2 --fit map -o c.csv", fit + annotate + extent + size + jobs},
        // A year given short dates the mission in the first century.
        {"--year 25 -o c.csv", "track: warning: --year 25 is before 1900: the times are dated in that year (give it "
                               "whole, as 2025)\n"},
        {"--year 1900 -o c.csv", ""},
    };
    for (const auto& c : cases) {
        const Outcome o = run(std::string("--quiet ") + c.args + " S.SCI B.bathy");
        EXPECT_EQ(o.status, 0) << c.args << o.err;
        EXPECT_EQ(o.err, c.err) << c.args;
    }
    // A glider mission whose files carry their times.
    const fs::path folder = at("mission");
    fs::create_directory(folder);
    for (const auto& e : fs::directory_iterator(fs::path(TRACK_SOURCE_DIR) / "tests/fixtures/glider/seaglider")) {
        const std::string nc = (folder / e.path().stem()).string() + ".nc";
        ASSERT_EQ(std::system(("ncgen -k nc3 -o '" + nc + "' '" + e.path().string() + "'").c_str()), 0);
    }
    const Outcome o = run("--quiet --year 2025 -o g.csv mission B.bathy");
    EXPECT_EQ(o.status, 0) << o.err;
    // The folder lacks dive 3, which is said as it is read.
    EXPECT_EQ(o.err, "track: warning: dive 3 is absent from the folder mission\n"
                     "track: warning: --year is ignored: the files of mission carry their own times\n");
}

TEST_F(CommandLine, SizeByWidthAndOutputToAPipe) {
    const std::string q = "'" + dir_.path().string() + "/";
    // A width alone keeps the shape: of the page (8 by 10 inches) here.
    ASSERT_EQ(run("--quiet --size 500 --fit page -o p.png S.SCI B.bathy").status, 0);
    EXPECT_EQ(std::system(("identify -format '%wx%h' " + q + "p.png' | grep -qx '500x625'").c_str()), 0);
    // Of the map: the height of the 1058 by 894 picture's drawing, scaled.
    ASSERT_EQ(run("--quiet --size 1000 -o m.png S.SCI B.bathy").status, 0);
    ASSERT_EQ(run("--quiet --size 1000x10000 -o tall.png S.SCI B.bathy").status, 0);
    EXPECT_EQ(std::system(("test \"$(identify -format '%w' " + q + "m.png')\" = 1000").c_str()), 0);
    // The drawing's own height: the tall picture's inked rows, less margin.
    EXPECT_EQ(std::system(("h=$(identify -format '%h' " + q + "m.png'); "
                           "t=$(convert " + q + "tall.png' -trim -format '%h' info:); "
                           "[ \"$h\" -ge \"$t\" ] && [ \"$h\" -le $((t + 100)) ]").c_str()),
              0);
    // A width whose shape would make the picture taller than 10000 pixels:
    // the height is 10000 and the width as narrow as the shape asks (that
    // of the 545 pixels wide picture, 1000 high).
    ASSERT_EQ(run("--quiet --size 6000 -o big.png S.SCI B.bathy").status, 0);
    ASSERT_EQ(run("--quiet --size 545 -o small.png S.SCI B.bathy").status, 0);
    EXPECT_EQ(std::system(("test \"$(identify -format '%h' " + q + "small.png')\" = 1000").c_str()), 0);
    EXPECT_EQ(std::system(("test \"$(identify -format '%h' " + q + "big.png')\" = 10000 && "
                           "w=$(identify -format '%w' " + q + "big.png') && [ \"$w\" -ge 5440 ] && [ \"$w\" -le 5460 ]")
                              .c_str()),
              0);
    // -o - sends the same bytes as the file, and nothing else.
    for (const char* format : {"png", "csv", "html"}) {
        const Outcome file = run(std::string("--quiet -o f.") + format + " S.SCI B.bathy");
        ASSERT_EQ(file.status, 0) << file.err;
        const Outcome piped = run(std::string("--quiet -o - --format ") + format + " S.SCI B.bathy");
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_TRUE(piped.out == qpltest::read_file(at(std::string("f.") + format))) << format;
    }
    // A failure sends nothing.
    const Outcome failed = run("-o - --format png S.SCI none.bathy");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
}

// Threads that cannot start (here: a stack limit no thread's stack fits)
// end the run with one line that names --jobs, and no file.
TEST_F(CommandLine, ThreadsThatCannotStartNameJobs) {
    const Outcome o = run("-q --each-dive --jobs 2 --dives 1,20 -o 'd%d.csv' S.SCI B.bathy", "", "ulimit -s 1000000000; ");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_TRUE(o.err.starts_with("track: Cannot start 2 threads to draw the pictures at once: ")) << o.err;
    EXPECT_TRUE(o.err.ends_with("; give a smaller --jobs\n")) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_EQ(made(), Names{});
}

// --refresh makes the web pages among the outputs reload themselves
// (the minutes on the page's body); a page without it never does.
TEST_F(CommandLine, RefreshGoesToTheWebPages) {
    const struct {
        const char* args;
        const char* page;
        const char* body;
    } cases[] = {
        {"--refresh 5 -o r.html -o r.csv", "r.html", "<body data-refresh=\"5\">"},
        {"--refresh 1440 -o '%d.html'", "150.html", "<body data-refresh=\"1440\">"},
        {"-o n.html", "n.html", "<body>"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(std::string("--quiet ") + c.args + " S.SCI B.bathy");
        ASSERT_EQ(o.status, 0) << c.args << ": " << o.err;
        const std::string page = qpltest::read_file(at(c.page));
        EXPECT_NE(page.find(std::string("</head>\n") + c.body + "\n"), std::string::npos) << c.args;
    }
    const Outcome piped = run("--quiet --refresh 2 -o - --format html S.SCI B.bathy");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.out.find("<body data-refresh=\"2\">"), std::string::npos);
}

// Bytes of outside data that a terminal would obey are shown as '?'.
TEST_F(CommandLine, ControlBytesDoNotReachTheTerminal) {
    qpltest::write_file(at("T.bathy"), "\x1b]0;pwned\x07 \x1b[2J grid\n" +
                                           qpltest::read_file(at("B.bathy")).substr(
                                               qpltest::read_file(at("B.bathy")).find('\n') + 1));
    const Outcome cli = run("-o t.csv S.SCI T.bathy");
    EXPECT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(cli.err, "track: ?]0;pwned? ?[2J grid\n");
    const Outcome dialogue = run("", "S.SCI\nT.bathy\n1 150\n2\n0\n5\nQ\n");
    EXPECT_EQ(dialogue.status, 0) << dialogue.out;
    EXPECT_NE(dialogue.out.find("\n ?]0;pwned? ?[2J grid"), std::string::npos) << dialogue.out;
    EXPECT_EQ(dialogue.out.find('\x1b'), std::string::npos);
    const Outcome missing = run("-o t.csv 'S\x1b[2J.SCI' B.bathy");
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("track: No file S?[2J.SCI to read"), std::string::npos) << missing.err;
}

}  // namespace
