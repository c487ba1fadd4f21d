/*
 * Checks a reader of fixed-column dive files by three results: the values in the dive table, the
 * line it reports, and whether it returns or throws. Small builders compose first lines, headers,
 * second lines and profile lines column by column, so a case can spoil one known column. The
 * SciFiles fixture writes the text to a scratch directory, runs rd_sci on it and folds a returned
 * notice and a thrown error into one Outcome. Dives that were not stored are checked by
 * expect_reset against the missing markers. Most tests use the strict reading, which stops at the
 * first fault; one uses the mode that leaves damaged dives out and collects notes.
 */
#include "track/io/text/sci_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>

#include "miscli/error.h"
#include "miscli/note.h"
#include "qpl_support.h"
#include "miscli/strutil.h"

namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    return std::string(TRACK_SOURCE_DIR) + "/tests/fixtures/sci/" + name;
}

// Reads a fixture through an open stream: the checkout path may be longer
// than a name field.
std::string read_fixture(const std::string& name, track::DiveTable& t) {
    // The deleter closes the stream on every way out, also when rd_sci throws. A unique_ptr does
    // not call its deleter on a null pointer, so a failed fopen can be tested for on the next
    // line.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(fixture(name).c_str(), "rb"), std::fclose);
    if (!f) throw std::runtime_error("no fixture " + name);
    return qpltest::reported(track::rd_sci(f.get(), name, t));
}

// Line builders in the file's columns.
std::string first_line(int head, int ndive, int version) {
    // The fields take columns 1-4, 5-8 and 9-10. Printf widths are minimums: a number too wide for
    // its field would push the later ones to the right. The count 3001 still fits in four columns,
    // which the capacity cases need.
    char b[32];
    std::snprintf(b, sizeof b, "%4d%4d%2d", head, ndive, version);
    return b;
}

// Label in columns 1-3, an integer in 4-8, start time, longitude and latitude in 9-37, the same
// for the end in 38-66, u in 67-72, v in 73-78, flag in 79-80. The values follow the label, so a
// test can tell which record was stored: label 2 gives the integer 1002, start time 100.250 and
// end time 100.375. The start time equals the end time of label 1.
std::string header(int label, double u = 12.5, double v = -3.5, int flag = 0) {
    char b[128];
    std::snprintf(b, sizeof b, "%3d%5d%8.3f%11.5f%10.5f%8.3f%11.5f%10.5f%6.1f%6.1f%2d", label, 1000 + label,
                  100.0 + 0.125 * label, 10.5 + 0.01 * label, 43.25, 100.125 + 0.125 * label,
                  10.51 + 0.01 * label, 43.26, u, v, flag);
    return b;
}

// The value takes columns 1-6, the profile count 7-10 and the skip count 39-48, with 28 blanks
// between the counts. Cases that spell this line by hand must keep the same 48 columns, or they
// would test a shifted field instead of a bad one.
std::string second(int nprof, int nskip, double val = 35.2) {
    char b[64];
    std::snprintf(b, sizeof b, "%6.1f%4d%28s%10d", val, nprof, "", nskip);
    return b;
}

// From version 4 on a line has a third value and flag in columns 29-39. Below that it ends at
// column 28, with five numbers instead of seven.
std::string profile(int version) {
    char b[64];
    if (version >= 4)
        std::snprintf(b, sizeof b, "%6.1f%9.3f%2d%9.3f%2d%9.4f%2d", 10.0, 14.25, 0, 38.1, 0, 5.8125, 0);
    else
        std::snprintf(b, sizeof b, "%6.1f%9.3f%2d%9.3f%2d", 10.0, 14.25, 0, 38.1, 0);
    return b;
}

// text written over s from 1-based column col on.
std::string at(std::string s, std::size_t col, const std::string& text) {
    // Replaces as many characters as it writes, so the columns after them stay in place. For
    // example, column 13 of a header is the decimal point of the start time, and an O there spoils
    // that field alone.
    return s.replace(col - 1, text.size(), text);
}

// A complete record: header, second line, nprof profile lines, nskip lines.
std::string record(int label, int nprof = 1, int nskip = 0, int version = 4) {
    // The counts in the second line always agree with the lines that follow. Cases with a wrong
    // count or a file cut short therefore put their records together from the smaller builders.
    std::string r = header(label) + "\n" + second(nprof, nskip) + "\n";
    for (int k = 0; k < nprof; ++k) r += profile(version) + "\n";
    for (int k = 0; k < nskip; ++k) r += "skipped " + std::to_string(k) + "\n";
    return r;
}

// Labels run from first to last inclusive, one profile line each. Leaving a number out between two
// calls gives a record out of its place.
std::string records(int from, int to, int version = 4) {
    std::string r;
    for (int d = from; d <= to; ++d) r += record(d, 1, 0, version);
    return r;
}

// A scratch directory with short paths, since names travel in a 40-column field.
class SciFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/sciXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes text to a file and returns its 40-column name field.
    std::string write(const std::string& text, const std::string& name = "t.SCI") {
        const std::string path = dir_ + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, before the
        // reader opens the file. Binary mode keeps the CR, NUL and high bytes of the cases as they
        // are.
        std::ofstream(path, std::ios::binary) << text;
        return miscli::fixlen(path, 40);
    }

    // An empty line without a stop is a complete read, a line without a stop is a returned notice,
    // and a line with a stop is a thrown error.
    struct Outcome {
        std::string line;  // the console line, or the error line
        bool stopped = false;
    };
    // The file name is the same on every call, so a second read in one test replaces the first
    // file. The test of a file that became shorter depends on this.
    Outcome read(const std::string& text, track::DiveTable& t) { return read_name(write(text), t); }
    static Outcome read_name(const std::string& name40, track::DiveTable& t) {
        Outcome o;
        ::testing::internal::CaptureStdout();
        // A miscli::Error is caught here so that the capture of standard output is ended on both
        // paths; googletest allows one capture at a time, and the next read starts a new one.
        try {
            o.line = qpltest::reported(track::rd_sci(name40, t));
        } catch (const miscli::Error& f) {
            o.line = f.line();
            o.stopped = true;
        }
        ::testing::internal::GetCapturedStdout();
        return o;
    }

    std::string dir_;
};

// Dives are counted from 1 and both ends are included, while the arrays start at 0: dives 3 to
// 3000 are elements 2 to 2999. All eleven fields are compared, so a dive stored in part fails too.
void expect_reset(const track::DiveTable& t, int from, int to) {
    for (int d = from; d <= to; ++d) {
        const auto e = static_cast<std::size_t>(d - 1);
        SCOPED_TRACE("dive " + std::to_string(d));
        EXPECT_EQ(t.hdr_int[e], track::kMissingHeader);
        EXPECT_EQ(t.t1[e], track::kMissingTime);
        EXPECT_EQ(t.lon1[e], track::kMissingLon);
        EXPECT_EQ(t.lat1[e], track::kMissingLat);
        EXPECT_EQ(t.t2[e], track::kMissingTime);
        EXPECT_EQ(t.lon2[e], track::kMissingLon);
        EXPECT_EQ(t.lat2[e], track::kMissingLat);
        EXPECT_EQ(t.line2_val[e], track::kMissingValue);
        EXPECT_EQ(t.u[e], track::kMissingValue);
        EXPECT_EQ(t.v[e], track::kMissingValue);
        EXPECT_EQ(t.flag[e], track::kFlagMissing);
    }
}

// Every console line and stop, from the file text alone. The file's name
// field is replaced by NAME in the expected lines.
TEST_F(SciFiles, MessagesAndStops) {
    // Three dives are announced, so a case that goes on with fewer records is a file cut short.
    const std::string v4 = first_line(7, 3, 4) + "\n";
    // The cases keep two endings apart. A file that ends between records returns a notice and does
    // not stop; one that ends after a header, among profile lines or among skipped lines stops
    // with an error. The count of 2000000000 fits in 32 bits, so it must fail at the first line
    // that is not there, while 9999999999 fails as a number.
    struct Case {
        const char* what;
        std::string text;
        std::string line;
        bool stopped;
    } cases[] = {
        {"complete file", v4 + records(1, 3), "", false},
        {"no dives", first_line(7, 0, 4) + "\n", "", false},
        {"negative dive count", first_line(7, -5, 4) + "\n" + record(1), "", false},
        {"empty file", "", " Failed to read first line of NAME", true},
        {"letters in the count", "   7  x3 4\n" + records(1, 3), " Failed to read first line of NAME", true},
        {"letters in the version", "   7   3v4\n" + records(1, 3), " Failed to read first line of NAME", true},
        {"more than the table holds", first_line(7, 3001, 4) + "\n", " Increase MXPR for RD_SCI", true},
        {"early end", v4 + records(1, 2), " KORVEN finished RD_SCI after dive 2 of 3", false},
        {"end right after the first line", v4, " KORVEN finished RD_SCI after dive 0 of 3", false},
        {"letter in a header field", v4 + records(1, 1) + at(header(2), 13, "O") + "\n",
         " KORVEN read err in RD_SCI header, dive 2", true},
        {"time too large for a float", v4 + records(1, 1) + at(header(2), 9, " 1.0E+99") + "\n" + second(0, 0) + "\n",
         " KORVEN read err in RD_SCI header, dive 2", true},
        {"flag with a letter", v4 + at(header(1), 79, " x") + "\n", " KORVEN read err in RD_SCI header, dive 1",
         true},
        {"wrong label", v4 + records(1, 1) + records(3, 3), " KORVEN finds dive 2 labeled 3", true},
        {"negative label", v4 + records(1, 1) + header(-5) + "\n", " KORVEN finds dive 2 labeled -5", true},
        {"blank line where a header is due", v4 + records(1, 1) + "\n" + records(2, 2),
         " KORVEN finds dive 2 labeled 0", true},
        {"second line missing", v4 + records(1, 1) + header(2) + "\n", " TALVERO read error RD_SCI. Line 2 of dive 2",
         true},
        {"letter in the profile count", v4 + header(1) + "\n  35.2   x" + std::string(38, ' ') + "\n",
         " TALVERO read error RD_SCI. Line 2 of dive 1", true},
        {"skip count beyond 32 bits", v4 + header(1) + "\n  35.2   0" + std::string(28, ' ') + "9999999999\n",
         " TALVERO read error RD_SCI. Line 2 of dive 1", true},
        {"ends inside a profile block", v4 + records(1, 1) + header(2) + "\n" + second(3, 0) + "\n" + profile(4) + "\n",
         " TALVERO read error RD_SCI. Profile line 2 dive 2", true},
        {"letter in a profile line", v4 + header(1) + "\n" + second(2, 0) + "\n" + profile(4) + "\n" +
                                         at(profile(4), 31, "Q") + "\n",
         " TALVERO read error RD_SCI. Profile line 2 dive 1", true},
        {"ends among the skipped lines", v4 + header(1) + "\n" + second(0, 3) + "\nskip\n",
         " Input error in NAME: end of input while reading skipped line 2 of 3 after dive 1", true},
        {"huge skip count at the end", v4 + header(1) + "\n" + second(0, 2000000000) + "\n",
         " Input error in NAME: end of input while reading skipped line 1 of 2000000000 after dive 1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        track::DiveTable t;
        const std::string name40 = write(c.text);
        const Outcome o = read_name(name40, t);
        std::string expected = c.line;
        // Lines that begin with " Input error" show the name without its trailing blanks; the
        // other lines show the whole 40-column field, padding included.
        const std::string shown = expected.rfind(" Input error", 0) == 0
                                      ? name40.substr(0, name40.find_last_not_of(' ') + 1)
                                      : name40;
        if (const auto at = expected.find("NAME"); at != std::string::npos) expected.replace(at, 4, shown);
        EXPECT_EQ(o.line, expected);
        EXPECT_EQ(o.stopped, c.stopped);
    }
}

TEST_F(SciFiles, ReadsEveryFieldOfARecord) {
    // Dive 1 has profile and skipped lines; dive 2 writes its start
    // longitude without a decimal point and has a missing velocity.
    for (const char* name : {"two_dives_v4.SCI", "two_dives_v4_crlf.SCI"}) {
        SCOPED_TRACE(name);
        track::DiveTable t;
        ASSERT_EQ(read_fixture(name, t), "");
        EXPECT_EQ(t.head_int, 17);
        EXPECT_EQ(t.ndive, 2);
        EXPECT_EQ(t.hdr_int[0], 1234);
        EXPECT_EQ(t.t1[0], 120.125f);
        // EXPECT_EQ compares floats exactly, so the reader has to round the decimal text to the
        // same float as the compiler rounds the literal.
        EXPECT_EQ(t.lon1[0], 10.71234f);
        EXPECT_EQ(t.lat1[0], 43.61f);
        EXPECT_EQ(t.t2[0], 120.25f);
        EXPECT_EQ(t.lon2[0], 10.725f);
        EXPECT_EQ(t.lat2[0], 43.6025f);
        EXPECT_EQ(t.u[0], 12.5f);
        EXPECT_EQ(t.v[0], -3.5f);
        EXPECT_EQ(t.flag[0], 0);
        EXPECT_EQ(t.line2_val[0], 35.2f);
        EXPECT_EQ(t.hdr_int[1], 1235);
        EXPECT_EQ(t.lon1[1], 10.725f);
        EXPECT_EQ(t.u[1], track::kMissingValue);
        EXPECT_EQ(t.v[1], track::kMissingValue);
        EXPECT_EQ(t.flag[1], track::kFlagMissing);
        EXPECT_EQ(t.line2_val[1], -1.0f);
        expect_reset(t, 3, track::MXPR);
    }
}

// The table keeps the count of 40 although 25 dives were read. Code that walks up to ndive must
// therefore look at the missing markers, which dives 26 to 40 carry.
TEST_F(SciFiles, EarlyEndKeepsTheAnnouncedCount) {
    track::DiveTable t;
    const Outcome o = read(first_line(1, 40, 4) + "\n" + records(1, 25), t);
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.line, " KORVEN finished RD_SCI after dive 25 of 40");
    EXPECT_EQ(t.ndive, 40);
    EXPECT_EQ(t.hdr_int[24], 1025);
    expect_reset(t, 26, 40);
}

// The notice is the caller's to print (the dialogue's test sees it on the
// console); the reader writes nothing.
TEST_F(SciFiles, TheNoticeIsReturnedTypedAndNotWritten) {
    track::DiveTable t;
    const std::string name40 = write(first_line(1, 3, 4) + "\n" + records(1, 1));
    ::testing::internal::CaptureStdout();
    // Called directly and not through read_name, which throws the captured output away; here that
    // output is what is checked.
    const auto notice = track::rd_sci(name40, t);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->failure(), miscli::Failure::sci_cut_short);
    EXPECT_EQ(notice->line(), " KORVEN finished RD_SCI after dive 1 of 3");
}

TEST_F(SciFiles, MissingFileIsReportedAndLeavesTheCount) {
    track::DiveTable t;
    ASSERT_FALSE(read(first_line(5, 2, 4) + "\n" + records(1, 2), t).stopped);
    ASSERT_EQ(t.ndive, 2);
    // Three names that open nothing: a file that does not exist, a field of blanks, and the
    // existing t.SCI followed by a NUL and an x. The last would find the file if the name were cut
    // at the NUL. The count and head number of the earlier read stay, but its dives are reset.
    for (const std::string& name : {dir_ + "/none.SCI", std::string(40, ' '), dir_ + "/t.SCI" + '\0' + "x"}) {
        const std::string name40 = miscli::fixlen(name, 40);
        const Outcome o = read_name(name40, t);
        EXPECT_FALSE(o.stopped);
        EXPECT_EQ(o.line, " No file " + name40 + " to read");
        EXPECT_EQ(t.ndive, 2);
        EXPECT_EQ(t.head_int, 5);
        expect_reset(t, 1, 3);
    }
    // A directory opens but does not read.
    const Outcome o = read_name(miscli::fixlen(dir_, 40), t);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.line, " Failed to read first line of " + miscli::fixlen(dir_, 40));
}

TEST_F(SciFiles, CapacityLimit) {
    track::DiveTable t;
    // A first line alone is enough to find the limit: 3000 is accepted and ends as a file cut
    // short after dive 0, while 3001 is refused.
    const Outcome ok = read(first_line(0, 3000, 4) + "\n", t);
    EXPECT_FALSE(ok.stopped);
    EXPECT_EQ(ok.line, " KORVEN finished RD_SCI after dive 0 of 3000");
    EXPECT_EQ(t.ndive, 3000);
    EXPECT_EQ(read(first_line(0, 3001, 4) + "\n", t).line, " Increase MXPR for RD_SCI");
}

TEST_F(SciFiles, Dive1000ReadsItsLabelFromThreeColumns) {
    track::DiveTable t;
    // The label 1000 is one column wider than its field. Dropping four characters of the header
    // and putting "1000" in front keeps the line's length, so the reader sees 100 in columns 1-3
    // and the last 0 falls into the next field.
    const Outcome o = read(first_line(0, 1000, 4) + "\n" + records(1, 999) + "1000" + header(1).substr(4) + "\n", t);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.line, " KORVEN finds dive 1000 labeled 100");
    EXPECT_EQ(t.hdr_int[998], 1999);
}

TEST_F(SciFiles, HeaderEndingAfterColumn66IsAUsableZeroVelocity) {
    track::DiveTable t;
    // Column 66 is the end of the second latitude. The velocity and flag columns are missing
    // altogether and read as zero, not as missing.
    ASSERT_FALSE(read(first_line(0, 1, 4) + "\n" + header(1).substr(0, 66) + "\n" + second(0, 0) + "\n", t).stopped);
    EXPECT_EQ(t.lat2[0], 43.26f);
    EXPECT_EQ(t.u[0], 0.0f);
    EXPECT_EQ(t.v[0], 0.0f);
    EXPECT_EQ(t.flag[0], 0);
}

TEST_F(SciFiles, ImpliedDecimalsAndExponents) {
    // Fields rewritten in other forms than the usual fixed point.
    std::string h = header(1);
    // These offsets count from 0, unlike those of at(), and each text is exactly as wide as its
    // field. Without a decimal point the field's usual number of decimals applies: -6512345 with
    // five gives -65.12345, and 125 with one gives 12.5. A written point or exponent decides for
    // itself, so 1.205E2 is 120.5 and -1.5D1 is -15.
    h.replace(16, 11, "   -6512345");  // lon1: last five digits are the fraction
    h.replace(37, 8, " 1.205E2");      // t2
    h.replace(66, 6, "   125");        // u: last digit is the fraction
    h.replace(72, 6, "-1.5D1");        // v
    track::DiveTable t;
    const Outcome o = read(first_line(0, 1, 4) + "\n" + h + "\n" + second(0, 0) + "\n", t);
    ASSERT_FALSE(o.stopped) << o.line;
    EXPECT_EQ(t.lon1[0], -65.12345f);
    EXPECT_EQ(t.t2[0], 120.5f);
    EXPECT_EQ(t.u[0], 12.5f);
    EXPECT_EQ(t.v[0], -15.0f);
}

TEST_F(SciFiles, ProfileLayoutFollowsTheVersion) {
    // Columns 29-39 hold letters: read by version 4 and later, ignored before.
    const std::string odd = profile(3) + "  not read here";
    // Version 3 ignores the extra columns of a long line, and version 4 accepts a short line whose
    // last columns are absent. Versions 2 and 9 show that the layout changes at a threshold and
    // not for exact numbers.
    struct Case {
        int version;
        std::string prof;
        bool stopped;
    } cases[] = {
        {3, profile(4), false}, {4, profile(3), false}, {3, odd, false}, {4, odd, true}, {2, odd, false}, {9, odd, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        track::DiveTable t;
        const Outcome o = read(first_line(0, 1, c.version) + "\n" + header(1) + "\n" + second(1, 0) + "\n" + c.prof + "\n", t);
        EXPECT_EQ(o.stopped, c.stopped) << o.line;
    }
    for (const char* name : {"v3_seven_value_profiles.SCI", "v4_five_value_profiles.SCI"}) {
        track::DiveTable t;
        EXPECT_NO_THROW(read_fixture(name, t)) << name;
        EXPECT_EQ(t.u[0], 12.5f) << name;
    }
}

// A negative count must act as zero. If it took even one line, the header of dive 2 would be lost
// and its integer 1002 would not arrive.
TEST_F(SciFiles, CountsOfZeroOrLessReadNothing) {
    // The line after the second line is taken as the next header each time.
    for (const auto& [nprof, nskip] : {std::pair{0, 0}, {-3, 0}, {0, -2}, {-1, -1}}) {
        track::DiveTable t;
        const std::string text = first_line(0, 2, 4) + "\n" + header(1) + "\n" + second(nprof, nskip) + "\n" + record(2);
        const Outcome o = read(text, t);
        EXPECT_FALSE(o.stopped) << nprof << " " << nskip << ": " << o.line;
        EXPECT_EQ(t.hdr_int[1], 1002);
    }
}

TEST_F(SciFiles, SecondCallStartsFromAFreshTable) {
    track::DiveTable t;
    ASSERT_FALSE(read(first_line(0, 3, 4) + "\n" + records(1, 3), t).stopped);
    ASSERT_EQ(t.flag[2], 0);
    // The file has become shorter since.
    ASSERT_FALSE(read(first_line(0, 3, 4) + "\n" + records(1, 1), t).stopped);
    EXPECT_EQ(t.hdr_int[0], 1001);
    expect_reset(t, 2, track::MXPR);
    // Entries the file never held are reset too.
    t.u[2999] = 5.0f;
    // A file of no dives still resets the whole table. The value put into the last element just
    // before shows that the reset does not end at the old or the new count.
    ASSERT_FALSE(read(first_line(0, 0, 4) + "\n", t).stopped);
    expect_reset(t, 1, track::MXPR);
}

TEST_F(SciFiles, HostileBytesGiveOneClearLine) {
    std::string binary;
    // The multiplier is odd, so the low byte runs through all 256 values in every 256 steps, line
    // ends and NUL included, and the bytes are the same on each run.
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919 + 13) & 0xff);
    const std::string v4 = first_line(0, 2, 4) + "\n";
    std::string nul_header = header(1);
    // Index 20 is column 21, inside the start longitude, so the bad byte lies in a field that is
    // read.
    nul_header[20] = '\0';
    std::string high_header = header(1);
    high_header[20] = '\xe9';
    const std::string big(10u << 20, '9');
    // The long lines bracket a limit on line length: 100 kB beyond the read columns is ignored, 10
    // MB is an error. In the 100 kB line of nines the dive count is 9999, above 3000, hence the
    // capacity message. With CR alone as a line end, all that follows the first line is one line,
    // so the header reads well and the second line is missing.
    struct Case {
        const char* what;
        std::string text;
        std::string line_prefix;
        bool stopped;
    } cases[] = {
        {"binary", binary, " Failed to read first line of", true},
        {"NUL in a header field", v4 + nul_header + "\n", " KORVEN read err in RD_SCI header, dive 1", true},
        {"byte above 127 in a header field", v4 + high_header + "\n", " KORVEN read err in RD_SCI header, dive 1", true},
        {"NUL bytes beyond the read columns", v4 + header(1) + std::string(5, '\0') + "\n" + second(0, 0) + "\n",
         " KORVEN finished RD_SCI after dive 1 of 2", false},
        // Lines longer than any valid one (an endless source reads like
        // them) end the read with the line's own error.
        {"10 MB first line", first_line(0, 2, 4) + big + "\n", " Failed to read first line of", true},
        {"10 MB header line", v4 + header(1) + big + "\n" + second(0, 0) + "\n",
         " KORVEN read err in RD_SCI header, dive 1", true},
        {"10 MB skipped line without a line end", v4 + header(1) + "\n" + second(0, 1) + "\n" + big,
         " Input error in", true},
        {"10 MB of digits as the only line", big, " Failed to read first line of", true},
        // Long lines below that keep their leading columns.
        {"100 kB first line", first_line(0, 2, 4) + big.substr(0, 100000) + "\n",
         " KORVEN finished RD_SCI after dive 0 of 2", false},
        {"100 kB header line", v4 + header(1) + big.substr(0, 100000) + "\n" + second(0, 0) + "\n",
         " KORVEN finished RD_SCI after dive 1 of 2", false},
        {"100 kB of digits as the only line", big.substr(0, 100000), " Increase MXPR for RD_SCI", true},
        {"CR alone as a line end", v4 + header(1) + "\r" + second(0, 0) + "\r", " TALVERO read error RD_SCI. Line 2 of dive 1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        track::DiveTable t;
        const Outcome o = read(c.text, t);
        EXPECT_EQ(o.line.substr(0, c.line_prefix.size()), c.line_prefix) << o.line;
        EXPECT_EQ(o.stopped, c.stopped);
    }
}

// A run from the command line leaves a damaged dive out and reads every
// whole one: each dive left out is noted with the reader's own line; the
// reading goes on where the dive's counts tell where the next record
// starts, and stops where they do not (leaving out the dives after it).
// A file that ends inside a dive is one cut short after the dive before.
TEST_F(SciFiles, DamagedDivesAreLeftOutAndWholeOnesRead) {
    const std::string v4 = first_line(7, 4, 4) + "\n";
    // Column 31 lies in the third value, which is read because these files are version 4.
    const std::string bad_profile = at(profile(4), 31, "Q");
    // Whether reading goes on depends on the counts in the second line. With 3 profile and 2
    // skipped lines, the reader passes all five to reach dive 3, and only the first of the two bad
    // profile lines is noted. A letter in the value leaves the counts readable; a letter in a
    // count does not. A file that ends inside a dive gives both a note and the cut-short notice,
    // while the other damaged cases return an empty report.
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> kept;           // the dives in the table; the others reset
        std::vector<std::string> notes;  // their lines
        std::string report;              // what the reader returns
    } cases[] = {
        {"whole file", v4 + records(1, 4), {1, 2, 3, 4}, {}, ""},
        {"ends inside the last dive's profile lines",
         v4 + records(1, 3) + header(4) + "\n" + second(3, 0) + "\n" + profile(4) + "\n", {1, 2, 3},
         {" warning: dive 4 left out: TALVERO read error RD_SCI. Profile line 2 dive 4"},
         " KORVEN finished RD_SCI after dive 3 of 4"},
        {"ends inside a dive's header line", v4 + records(1, 2) + header(3).substr(0, 30), {1, 2},
         {" warning: dive 3 left out: TALVERO read error RD_SCI. Line 2 of dive 3"},
         " KORVEN finished RD_SCI after dive 2 of 4"},
        {"ends among the skipped lines", v4 + records(1, 1) + header(2) + "\n" + second(0, 3) + "\nskip\n", {1},
         {" warning: dive 2 left out: Input error in NAME: end of input while reading skipped line 2 of 3 after "
          "dive 2"},
         " KORVEN finished RD_SCI after dive 1 of 4"},
        {"letter in a header field",
         v4 + records(1, 1) + at(header(2), 13, "O") + "\n" + second(1, 0) + "\n" + profile(4) + "\n" + records(3, 4),
         {1, 3, 4}, {" warning: dive 2 left out: KORVEN read err in RD_SCI header, dive 2"}, ""},
        {"letter in a profile line, then more profile and skipped lines",
         v4 + records(1, 1) + header(2) + "\n" + second(3, 2) + "\n" + bad_profile + "\n" + bad_profile + "\n" +
             profile(4) + "\nskip\nskip\n" + records(3, 4),
         {1, 3, 4}, {" warning: dive 2 left out: TALVERO read error RD_SCI. Profile line 1 dive 2"}, ""},
        {"letter in the second line's value", v4 + records(1, 1) + header(2) + "\n" + at(second(1, 0), 3, "x") + "\n" +
                                                  profile(4) + "\n" + records(3, 4),
         {1, 3, 4}, {" warning: dive 2 left out: TALVERO read error RD_SCI. Line 2 of dive 2"}, ""},
        {"two damaged dives",
         v4 + at(header(1), 20, "?") + "\n" + second(1, 0) + "\n" + profile(4) + "\n" + records(2, 2) + header(3) +
             "\n" + second(1, 0) + "\n" + bad_profile + "\n" + records(4, 4),
         {2, 4},
         {" warning: dive 1 left out: KORVEN read err in RD_SCI header, dive 1",
          " warning: dive 3 left out: TALVERO read error RD_SCI. Profile line 1 dive 3"},
         ""},
        {"letter in the profile count: the next record cannot be found",
         v4 + records(1, 1) + header(2) + "\n  35.2   x" + std::string(38, ' ') + "\n" + records(3, 4), {1},
         {" warning: dives 2 to 4 left out, the reading stopped at dive 2: TALVERO read error RD_SCI. Line 2 of "
          "dive 2"},
         ""},
        {"a record out of its place", v4 + records(1, 1) + records(3, 4), {1},
         {" warning: dives 2 to 4 left out, the reading stopped at dive 2: KORVEN finds dive 2 labeled 3"}, ""},
        // A line that is no header shifts the records by one: the next
        // dive's header does not read as a second line, and no record is
        // taken for another dive's.
        {"a line too many", v4 + records(1, 1) + "damaged line\n" + records(2, 4), {1},
         {" warning: dives 2 to 4 left out, the reading stopped at dive 2: KORVEN read err in RD_SCI header, dive 2"},
         ""},
        {"10 MB header line", v4 + records(1, 1) + header(2) + std::string(10u << 20, '9') + "\n" + records(3, 4), {1},
         {" warning: dives 2 to 4 left out, the reading stopped at dive 2: KORVEN read err in RD_SCI header, dive 2"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name40 = write(c.text);
        const std::string name = name40.substr(0, name40.find_last_not_of(' ') + 1);
        track::DiveTable t;
        miscli::Notes notes;
        std::string report;
        // In this mode damage to a dive must come back through notes; an exception fails the test.
        // The name is passed whole, not as a 40-column field, so the notes show it without
        // padding.
        ASSERT_NO_THROW(report = qpltest::reported(track::rd_sci(miscli::InputName::whole(name), t,
                                                                  track::DamagedDive::leave_out, notes)));
        EXPECT_EQ(report, c.report);
        std::vector<std::string> lines;
        for (const miscli::Note& n : notes) lines.push_back(miscli::note_line(n));
        std::vector<std::string> expected = c.notes;
        for (std::string& line : expected)
            if (const auto at = line.find("NAME"); at != std::string::npos) line.replace(at, 4, name);
        EXPECT_EQ(lines, expected);
        // Leaving dives out does not lower the count or move later dives up: each whole dive stays
        // at its own number, and one left out is reset completely, without the fields read before
        // the fault.
        EXPECT_EQ(t.ndive, 4);
        for (int d = 1; d <= 4; ++d) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), d) != c.kept.end();
            if (kept) {
                EXPECT_EQ(t.hdr_int[static_cast<std::size_t>(d - 1)], 1000 + d) << d;
            } else {
                expect_reset(t, d, d);
            }
        }
    }
}

TEST(SampleData, ScienceFileReadsWhole) {
    const std::string path = std::string(TRACK_SOURCE_DIR) + "/data/sample.SCI";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    track::DiveTable t;
    std::string line;
    EXPECT_NO_THROW(line = qpltest::reported(track::rd_sci(f, "sample.SCI", t)));
    // Closed before the next ASSERT, which would return from the test at once and leave the stream
    // open.
    std::fclose(f);
    EXPECT_EQ(line, "");
    ASSERT_EQ(t.ndive, 150);
    int flagged = 0, missing = 0;
    for (std::size_t e = 0; e < 150; ++e) {
        SCOPED_TRACE(e + 1);
        EXPECT_GT(t.t1[e], 0.0f);
        EXPECT_LE(t.t1[e], t.t2[e]);
        if (e > 0) {
            EXPECT_GT(t.t1[e], t.t1[e - 1]);
        }
        EXPECT_TRUE(track::lon_present(t.lon1[e]) && track::lat_present(t.lat1[e]));
        if (t.flag[e] != 0) ++flagged;
        if (track::vel_missing(t.u[e])) ++missing;
    }
    // The times are cut to whole numbers first, so the first and last dives must start at least
    // four whole days apart.
    EXPECT_GT(static_cast<int>(t.t1[149]) - static_cast<int>(t.t1[0]), 3);  // several days
    // These two limits keep the sample useful: it must go on holding at least three flagged dives
    // and three without a velocity.
    EXPECT_GT(flagged, 2);
    EXPECT_GT(missing, 2);
    // The first entries past the last dive show that nothing was stored beyond the count of 150.
    expect_reset(t, 151, 153);
}

}  // namespace
