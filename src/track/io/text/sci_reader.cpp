#include "track/io/text/sci_reader.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "miscli/input_file.h"
#include "miscli/strutil.h"
#include "track/io/text/fixed_fields.h"

namespace track {

namespace {

using LineStatus = fixed::LineSource::Status;

// Reads the fields of one line in turn; ok turns false at the first field
// that does not read.
class FieldReader {
public:
    explicit FieldReader(std::string_view line) : line_(line) {}
    int integer(int first, int width) {
        int v = 0;
        if (!fixed::parse_int(fixed::field(line_, first, width), v)) ok = false;
        return v;
    }
    float real(int first, int width, int decimals) {
        float v = 0.0f;
        if (!fixed::parse_real(fixed::field(line_, first, width), decimals, v)) ok = false;
        return v;
    }
    // Fields whose values are not kept: checked as integer() and real()
    // would read them, nothing converted.
    void check_integer(int first, int width) {
        int v = 0;
        if (!fixed::parse_int(fixed::field(line_, first, width), v)) ok = false;
    }
    void check_real(int first, int width, int decimals) {
        if (!fixed::check_real(fixed::field(line_, first, width), decimals)) ok = false;
    }
    bool ok = true;

private:
    std::string_view line_;
};

// Dive d's record does not read; `other` is the number the failure adds,
// if any.
[[noreturn]] void stop(miscli::Failure failure, int d, std::string other = {}) {
    throw miscli::Error(failure, {}, std::to_string(d), std::move(other));
}

// The line just read, or nothing when there was none (its fields then
// read as blanks and the caller refuses it by the status).
std::string_view line_of(const fixed::LineSource& in, LineStatus status) {
    return status == LineStatus::line ? in.line() : std::string_view{};
}

// Dive d's header line into entry e. False at the end of the file, where
// a header is due.
bool read_header(fixed::LineSource& in, int d, DiveTable& t) {
    const auto e = static_cast<std::size_t>(d - 1);
    const LineStatus status = in.next();
    if (status == LineStatus::end) return false;
    FieldReader hdr(line_of(in, status));
    const int label = hdr.integer(1, 3);
    const int hdr_int = hdr.integer(4, 5);
    const float t1 = hdr.real(9, 8, 3);
    const float lon1 = hdr.real(17, 11, 5);
    const float lat1 = hdr.real(28, 10, 5);
    const float t2 = hdr.real(38, 8, 3);
    const float lon2 = hdr.real(46, 11, 5);
    const float lat2 = hdr.real(57, 10, 5);
    const float u = hdr.real(67, 6, 1);
    const float v = hdr.real(73, 6, 1);
    const int flag = hdr.integer(79, 2);
    if (status == LineStatus::error || !hdr.ok)
        stop(miscli::Failure::sci_header, d);
    t.hdr_int[e] = hdr_int;
    t.t1[e] = t1;
    t.lon1[e] = lon1;
    t.lat1[e] = lat1;
    t.t2[e] = t2;
    t.lon2[e] = lon2;
    t.lat2[e] = lat2;
    t.u[e] = u;
    t.v[e] = v;
    t.flag[e] = flag;
    if (label != d) stop(miscli::Failure::sci_label, d, std::to_string(label));
    return true;
}

// The counts of a dive's profile lines and skipped lines.
struct DiveBody {
    int profiles = 0, skipped = 0;
};

// Dive d's second line: its value into entry d - 1, and the counts.
DiveBody read_second_line(fixed::LineSource& in, int d, DiveTable& t) {
    const LineStatus status = in.next();
    FieldReader second(line_of(in, status));
    const float line2_val = second.real(1, 6, 1);
    DiveBody body;
    body.profiles = second.integer(7, 4);
    body.skipped = second.integer(39, 10);
    if (status != LineStatus::line || !second.ok)
        stop(miscli::Failure::sci_second_line, d);
    t.line2_val[static_cast<std::size_t>(d - 1)] = line2_val;
    return body;
}

// Profile values are only checked for form; the short layout of older
// versions stops after column 28.
void check_profiles(fixed::LineSource& in, int d, int count, int version) {
    for (int k = 1; k <= count; ++k) {
        const LineStatus status = in.next();
        FieldReader prof(line_of(in, status));
        prof.check_real(1, 6, 1);
        prof.check_real(7, 9, 3);
        prof.check_integer(16, 2);
        prof.check_real(18, 9, 3);
        prof.check_integer(27, 2);
        if (version >= 4) {
            prof.check_real(29, 9, 4);
            prof.check_integer(38, 2);
        }
        if (status != LineStatus::line || !prof.ok)
            stop(miscli::Failure::sci_profile_line, d, std::to_string(k));
    }
}

// Lines passed over whole; one that is not there is an input error, as
// the free-form readers give.
void pass_skipped_lines(fixed::LineSource& in, int d, int count, std::string_view field) {
    for (int k = 1; k <= count; ++k) {
        const LineStatus status = in.next();
        if (status == LineStatus::line) continue;
        std::string why = status == LineStatus::end ? "end of input" : "unreadable line";
        why += " while reading skipped line " + std::to_string(k) + " of " + std::to_string(count) +
               " after dive " + std::to_string(d);
        throw miscli::Error(miscli::Failure::input, std::string(miscli::trim_right(field)), why);
    }
}

}  // namespace

std::optional<miscli::Error> rd_sci(const miscli::InputName& given, DiveTable& t) {
    const std::string& name = given.path;
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // A NUL would cut the name short and open some other file.
    std::unique_ptr<std::FILE, Closer> f(
        name.find('\0') == std::string::npos ? miscli::open_input_stream(name) : nullptr);
    if (!f) {
        const int err = name.find('\0') == std::string::npos ? errno : ENOENT;
        reset_dives(t);
        return miscli::Error(miscli::Failure::no_file, given.shown, std::strerror(err));
    }
    return rd_sci(f.get(), given.shown, t);
}

std::optional<miscli::Error> rd_sci(std::FILE* f, std::string_view field, DiveTable& t) {
    reset_dives(t);
    fixed::LineSource in(f);

    const LineStatus status = in.next();
    FieldReader first(line_of(in, status));
    const int head_int = first.integer(1, 4);
    const int ndive = first.integer(5, 4);
    const int version = first.integer(9, 2);
    if (status != LineStatus::line || !first.ok)
        throw miscli::Error(miscli::Failure::sci_first_line, std::string(field));
    t.head_int = head_int;
    t.ndive = ndive;
    if (ndive > MXPR) throw miscli::Error(miscli::Failure::sci_too_many_dives, {});

    for (int d = 1; d <= ndive; ++d) {
        if (!read_header(in, d, t))
            return miscli::Error(miscli::Failure::sci_cut_short, {}, std::to_string(d - 1), std::to_string(ndive));
        const DiveBody body = read_second_line(in, d, t);
        check_profiles(in, d, body.profiles, version);
        pass_skipped_lines(in, d, body.skipped, field);
    }
    return std::nullopt;
}

}  // namespace track
