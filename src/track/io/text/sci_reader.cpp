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

// The line just read, or nothing when there was none (its fields then
// read as blanks and the caller refuses it by the status).
std::string_view line_of(const fixed::LineSource& in, LineStatus status) {
    return status == LineStatus::line ? in.line() : std::string_view{};
}

// One dive record read from where it starts: the fields go into the
// table's entry as they read. What did not read is kept (the first
// failure only), or thrown at once where damaged dives stop the reading;
// the lines of a dive that does not read are passed over as far as its
// counts tell where the next record starts.
class RecordReader {
public:
    RecordReader(fixed::LineSource& in, DiveTable& t, int version, std::string_view field, DamagedDive damaged)
        : in_(in), t_(t), version_(version), field_(field), damaged_(damaged) {}

    // Where the reading stands after a record.
    enum class After {
        next,         // at the next record
        at_end,       // the file ended where the record's header was due
        end_inside,   // the file ended inside the record
        lost,         // where the next record starts is not known
    };
    // What reading dive d's record found.
    struct Outcome {
        After after = After::next;
        std::optional<miscli::Error> fault;  // the first part that did not read
    };

    Outcome read(int d) {
        outcome_ = {};
        d_ = d;
        if (!header()) return outcome_;
        DiveBody body;
        if (!second_line(body)) return outcome_;
        if (!profiles(body.profiles)) return outcome_;
        skipped_lines(body.skipped);
        return outcome_;
    }

private:
    // The counts of a dive's profile lines and skipped lines.
    struct DiveBody {
        int profiles = 0, skipped = 0;
    };

    // Dive d's record does not read; `other` is the number the failure
    // adds, if any; after: where that leaves the reading.
    void fail(miscli::Failure failure, After after, std::string other = {}) {
        fail(miscli::Error(failure, {}, std::to_string(d_), std::move(other)), after);
    }
    void fail(miscli::Error e, After after) {
        if (damaged_ == DamagedDive::stop) throw std::move(e);
        if (!outcome_.fault) outcome_.fault = std::move(e);
        if (after != After::next) outcome_.after = after;
    }

    // A line that is not there: the end of the file, or a failed stream.
    static After missing(LineStatus status) { return status == LineStatus::end ? After::end_inside : After::lost; }

    std::size_t entry() const { return static_cast<std::size_t>(d_ - 1); }

    // The header line into the entry. False where the reading of the
    // record ends: at the file's end, or where it is lost.
    bool header() {
        const LineStatus status = in_.next();
        if (status == LineStatus::end) {
            outcome_.after = After::at_end;
            return false;
        }
        FieldReader hdr(line_of(in_, status));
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
        if (status == LineStatus::error) {
            fail(miscli::Failure::sci_header, After::lost);
            return false;
        }
        if (!hdr.ok) {
            // Its lines can still be counted from the second line.
            fail(miscli::Failure::sci_header, After::next);
            return true;
        }
        const std::size_t e = entry();
        t_.hdr_int[e] = hdr_int;
        t_.t1[e] = t1;
        t_.lon1[e] = lon1;
        t_.lat1[e] = lat1;
        t_.t2[e] = t2;
        t_.lon2[e] = lon2;
        t_.lat2[e] = lat2;
        t_.u[e] = u;
        t_.v[e] = v;
        t_.flag[e] = flag;
        if (label != d_) {
            // A record out of its place: the dives after it cannot be told.
            fail(miscli::Failure::sci_label, After::lost, std::to_string(label));
            return false;
        }
        return true;
    }

    // The second line: its value into the entry, and the counts. False
    // where the counts do not read.
    bool second_line(DiveBody& body) {
        const LineStatus status = in_.next();
        FieldReader value(line_of(in_, status));
        const float line2_val = value.real(1, 6, 1);
        FieldReader counts(line_of(in_, status));
        body.profiles = counts.integer(7, 4);
        body.skipped = counts.integer(39, 10);
        if (status != LineStatus::line || !counts.ok) {
            fail(miscli::Failure::sci_second_line, status == LineStatus::line ? After::lost : missing(status));
            return false;
        }
        if (!value.ok)
            fail(miscli::Failure::sci_second_line, After::next);
        else
            t_.line2_val[entry()] = line2_val;
        return true;
    }

    // Profile values are only checked for form; the short layout of older
    // versions stops after column 28. False where a line is missing.
    bool profiles(int count) {
        for (int k = 1; k <= count; ++k) {
            const LineStatus status = in_.next();
            FieldReader prof(line_of(in_, status));
            prof.check_real(1, 6, 1);
            prof.check_real(7, 9, 3);
            prof.check_integer(16, 2);
            prof.check_real(18, 9, 3);
            prof.check_integer(27, 2);
            if (version_ >= 4) {
                prof.check_real(29, 9, 4);
                prof.check_integer(38, 2);
            }
            if (status != LineStatus::line) {
                fail(miscli::Failure::sci_profile_line, missing(status), std::to_string(k));
                return false;
            }
            if (!prof.ok) fail(miscli::Failure::sci_profile_line, After::next, std::to_string(k));
        }
        return true;
    }

    // Lines passed over whole; one that is not there is an input error, as
    // the free-form readers give.
    void skipped_lines(int count) {
        for (int k = 1; k <= count; ++k) {
            const LineStatus status = in_.next();
            if (status == LineStatus::line) continue;
            std::string why = status == LineStatus::end ? "end of input" : "unreadable line";
            why += " while reading skipped line " + std::to_string(k) + " of " + std::to_string(count) +
                   " after dive " + std::to_string(d_);
            fail(miscli::Error(miscli::Failure::input, std::string(miscli::trim_right(field_)), why), missing(status));
            return;
        }
    }

    fixed::LineSource& in_;
    DiveTable& t_;
    int version_;
    std::string_view field_;
    DamagedDive damaged_;
    int d_ = 0;
    Outcome outcome_;
};

}  // namespace

std::optional<miscli::Error> rd_sci(const miscli::InputName& given, DiveTable& t) {
    miscli::Notes none;
    return rd_sci(given, t, DamagedDive::stop, none);
}

std::optional<miscli::Error> rd_sci(std::FILE* f, std::string_view field, DiveTable& t) {
    miscli::Notes none;
    return rd_sci(f, field, t, DamagedDive::stop, none);
}

std::optional<miscli::Error> rd_sci(const miscli::InputName& given, DiveTable& t, DamagedDive damaged,
                                    miscli::Notes& notes) {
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
    return rd_sci(f.get(), given.shown, t, damaged, notes);
}

std::optional<miscli::Error> rd_sci(std::FILE* f, std::string_view field, DiveTable& t, DamagedDive damaged,
                                    miscli::Notes& notes) {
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

    RecordReader reader(in, t, version, field, damaged);
    using After = RecordReader::After;
    const auto cut_short = [&](int whole) {
        return miscli::Error(miscli::Failure::sci_cut_short, {}, std::to_string(whole), std::to_string(ndive));
    };
    for (int d = 1; d <= ndive; ++d) {
        const RecordReader::Outcome o = reader.read(d);
        if (o.after == After::at_end) return cut_short(d - 1);
        if (!o.fault) continue;
        reset_dive(t, static_cast<std::size_t>(d - 1));
        // A file that ends inside a dive is one cut short: the dives after
        // it are not there to leave out.
        notes.push_back(miscli::Note::dive_left_out(*o.fault, d, o.after == After::lost ? ndive : d));
        if (o.after == After::end_inside) return cut_short(d - 1);
        if (o.after == After::lost) break;
    }
    return std::nullopt;
}

}  // namespace track
