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
                            "--size", "--fit", "--year"}) {
        const std::size_t at = o.out.find(opt);
        ASSERT_NE(at, std::string::npos) << opt;
        const std::string line = o.out.substr(at, o.out.find('\n', o.out.find('\n', at) + 1) - at);
        EXPECT_NE(line.find("default"), std::string::npos) << opt << " shows no default: " << line;
    }
    for (const char* opt : {"-o,", "--help", "--version"}) EXPECT_NE(o.out.find(opt), std::string::npos) << opt;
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
    const struct {
        const char* args;
        const char* line;
    } cases[] = {
        {"--bogus S.SCI B.bathy", "The following argument was not expected: --bogus"},
        {"S.SCI", "BATHYFILE is required"},
        {"S.SCI B.bathy extra", "The following argument was not expected: extra"},
        {"S.SCI B.bathy --skip", "--skip: 1 required N missing"},
        {"--dives 3 S.SCI B.bathy", "--dives: \"3\" is not FIRST,LAST"},
        {"--dives 1,2,3 S.SCI B.bathy", "--dives: \"1,2,3\" is not FIRST,LAST"},
        {"--dives a,3 S.SCI B.bathy", "--dives: \"a\" is not an integer"},
        {"--dives 1,2.5 S.SCI B.bathy", "--dives: \"2.5\" is not an integer"},
        {"--scale 1x S.SCI B.bathy", "--scale: \"1x\" is not a number"},
        {"--scale inf S.SCI B.bathy", "--scale: \"inf\" is not a number"},
        {"--scale 1e99 S.SCI B.bathy", "--scale: \"1e99\" is not a number"},
        {"--skip 2.5 S.SCI B.bathy", "--skip: \"2.5\" is not an integer"},
        {"--skip 99999999999 S.SCI B.bathy", "--skip: \"99999999999\" is not an integer"},
        {"--label-every x S.SCI B.bathy", "--label-every: \"x\" is not an integer"},
        {"--smooth -1 S.SCI B.bathy", "--smooth: N must be 0 to 10000"},
        {"--smooth 10001 S.SCI B.bathy", "--smooth: N must be 0 to 10000"},
        {"--orientation up S.SCI B.bathy", "--orientation: \"up\" is not auto, portrait or landscape"},
        {"--size 100 S.SCI B.bathy", "--size: \"100\" is not WIDTHxHEIGHT"},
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
        {"--year 26x -o a.csv S.SCI B.bathy", "--year: \"26x\" is not an integer"},
        {"--year 0 -o a.csv S.SCI B.bathy", "--year: YYYY must be 1 to 9999"},
        {"--year 10000 -o a.csv S.SCI B.bathy", "--year: YYYY must be 1 to 9999"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, 2) << c.args;
        EXPECT_EQ(o.err, std::string("track: ") + c.line + "; try --help\n") << c.args;
        EXPECT_EQ(o.out, "") << c.args;
        EXPECT_EQ(made(), Names{}) << c.args;
    }
}

TEST_F(CommandLine, RefusedValuesEndWithTheDialoguesLine) {
    const struct {
        const char* args;
        const char* line;
    } cases[] = {
        {"--dives 0,5", " First dive must be 1 or more\n"},
        {"--dives -3,5", " First dive must be 1 or more\n"},
        {"--dives 9,3", " First dive must not come after the last dive 3\n"},
        // The last dive is lowered to the file's 150 first, as in the dialogue.
        {"--dives 200,300", " First dive must not come after the last dive 150\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(std::string(c.args) + " -o map.png S.SCI B.bathy");
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_EQ(o.out, c.line) << c.args;
        EXPECT_EQ(made(), Names{}) << c.args;
    }
    const Outcome none = run("-o map.png none.SCI B.bathy");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find(" Cannot plot without the science file none.SCI\n"), std::string::npos) << none.out;
    const Outcome grid = run("-o map.png S.SCI none.bathy");
    EXPECT_EQ(grid.status, 1);
    EXPECT_NE(grid.out.find(" Could not open XYMAP file none.bathy"), std::string::npos) << grid.out;
    EXPECT_EQ(made(), Names{});
}

TEST_F(CommandLine, EachFormatIsWrittenAndReadBack) {
    // Any letter case names the format.
    for (const char* name : {"map.eps", "map.PDF", "map.Svg", "map.png"}) {
        const Outcome o = run(std::string("--dives 1,150 -o ") + name + " S.SCI B.bathy");
        EXPECT_EQ(o.status, 0) << name << o.out;
        // Nothing is asked; the only line is the grid file's title.
        EXPECT_EQ(qpltest::lines(o.out).size(), 1u) << o.out;
    }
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
    EXPECT_EQ(o.status, 0) << o.out;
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
        EXPECT_NE(o.out.find(std::string(" Cannot write ") + name + ": File too large\n"), std::string::npos)
            << o.out;
        EXPECT_EQ(made(), Names{name});
        EXPECT_EQ(qpltest::read_file(at(name)), "the old map\n");
        // A fatal input error.
        qpltest::write_file(at("bad.bathy"), "title\n4 4 0\n1 2 3 4\n4 3 2 1\n1 2 x\n");
        o = run(std::string("-o ") + name + " S.SCI bad.bathy");
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.out.find("Input error in bad.bathy"), std::string::npos) << o.out;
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
        {"-o nowhere/map.png S.SCI B.bathy", " Cannot create nowhere/map.png: No such file or directory\n"},
        {"-o taken.png S.SCI B.bathy", " Cannot write taken.png: Is a directory\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, 1) << c.args;
        ASSERT_GE(o.out.size(), std::string(c.line).size()) << o.out;
        EXPECT_EQ(o.out.substr(o.out.size() - std::string(c.line).size()), c.line) << c.args;
        EXPECT_EQ(made(), Names{"taken.png"}) << c.args;
    }
    EXPECT_TRUE(fs::is_directory(at("taken.png")));
}

}  // namespace
