// The command line of the real binary: each option, each bad value and
// what it ends with (status, the one line), the keys after a command line
// without -o, and output files that replace the old one only when
// complete.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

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

TEST_F(CommandLine, VersionIsOneLine) {
    const Outcome o = run("--version");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "track 1.0.0\n");
}

TEST_F(CommandLine, UsageErrorsAreOneLineAndStatusTwo) {
    const std::string extras_hint = " (one SCIFILE, one BATHYFILE, and -o before each output)";
    const struct {
        const char* args;
        std::string line;
    } cases[] = {
        {"--bogus S.SCI B.bathy", "The following argument was not expected: --bogus" + extras_hint},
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
        {"--each-dive -o d%d.png -o same.csv S.SCI B.bathy",
         "--each-dive: \"same.csv\" does not name its dive (%d or %0Nd)"},
        {"--each-dive -o '100%%.png' S.SCI B.bathy",
         "--each-dive: \"100%%.png\" does not name its dive (%d or %0Nd)"},
        {"--each-dive -o d%d.png -o - --format png S.SCI B.bathy",
         "--each-dive: - (standard output) cannot take a file for each dive"},
        {"--each-dive --jobs 0 -o d%d.png S.SCI B.bathy", "--jobs: N must be 1 to 256"},
        {"--each-dive --jobs 257 -o d%d.png S.SCI B.bathy", "--jobs: N must be 1 to 256"},
        {"--each-dive --jobs two -o d%d.png S.SCI B.bathy", "--jobs: \"two\" is not an integer"},
        {"--jobs 2 -o d%d.png S.SCI B.bathy", "--jobs: only with --each-dive"},
        {"--extent all -o d%d.png S.SCI B.bathy", "--extent: \"all\" is not dives or mission"},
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
        {"--targets none.targets", "track: No file none.targets to read\n"},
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
    EXPECT_TRUE(head.ends_with(",current,target,target_distance_km,target_bearing_deg,made_good_cm_s,route_left_km,eta"))
        << head;
    const std::string first = o.out.substr(head.size() + 1, o.out.find('\n', head.size() + 1) - head.size() - 1);
    // Started at B, the last of the route: no time known, so the arrival
    // is in days.
    EXPECT_NE(first.find(",B,"), std::string::npos) << first;
    EXPECT_TRUE(first.ends_with(" days")) << first;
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
    EXPECT_EQ(none.err, "track: No file none.SCI to read\ntrack: Cannot plot without the science file none.SCI\n");
    const Outcome grid = run("-o map.png S.SCI none.bathy");
    EXPECT_EQ(grid.status, 1);
    EXPECT_EQ(grid.err, "track: Could not open XYMAP file none.bathy\n");
    EXPECT_EQ(made(), Names{});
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

// Options that no output uses say so, once each, and the run goes on.
TEST_F(CommandLine, IgnoredOptionsWarn) {
    const std::string fit = "track: warning: --fit is ignored: no output is a PDF, SVG, PNG or WebP picture or a web page\n";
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
    EXPECT_EQ(o.err, "track: warning: --year is ignored: the files of mission carry their own times\n");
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
