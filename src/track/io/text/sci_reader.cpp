#include "track/io/text/sci_reader.h"

#include <memory>

#include "miscli/conout.h"
#include "miscli/strutil.h"
#include "track/io/text/fixed_fields.h"

namespace track {

namespace {

using Got = fixed::LineSource::Got;

// Reads the fields of one line in turn; ok turns false at the first field
// that does not read.
class Cols {
public:
    explicit Cols(std::string_view line) : line_(line) {}
    int i(int first, int width) {
        int v = 0;
        if (!fixed::parse_int(fixed::field(line_, first, width), v)) ok = false;
        return v;
    }
    float r(int first, int width, int decimals) {
        float v = 0.0f;
        if (!fixed::parse_real(fixed::field(line_, first, width), decimals, v)) ok = false;
        return v;
    }
    bool ok = true;

private:
    std::string_view line_;
};

[[noreturn]] void stop(const miscli::ConLine& line) { throw miscli::Error(line.str()); }

// A failure that does not end the read: written now, and returned.
miscli::Error report(miscli::Error e) {
    miscli::put_line(e.line());
    return e;
}

}  // namespace

std::optional<miscli::Error> rd_sci(std::string_view fname, DiveTable& t) {
    const std::string name(miscli::trim_right(fname));
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // A NUL would cut the name short and open some other file.
    std::unique_ptr<std::FILE, Closer> f(
        name.find('\0') == std::string::npos ? std::fopen(name.c_str(), "rb") : nullptr);
    if (!f) {
        reset_dives(t);
        return report(miscli::Error(miscli::Failure::no_file, std::string(fname), {}));
    }
    return rd_sci(f.get(), fname, t);
}

std::optional<miscli::Error> rd_sci(std::FILE* f, std::string_view field, DiveTable& t) {
    reset_dives(t);
    const auto capacity = static_cast<int>(t.hdr_int.size());
    fixed::LineSource in(f);

    if (in.next() != Got::Line) stop(miscli::ConLine() << "Failed to read first line of " << field);
    Cols first(in.line());
    const int head_int = first.i(1, 4);
    const int ndive = first.i(5, 4);
    const int version = first.i(9, 2);
    if (!first.ok) stop(miscli::ConLine() << "Failed to read first line of " << field);
    t.head_int = head_int;
    t.ndive = ndive;
    if (ndive > capacity) stop(miscli::ConLine() << "Increase MXPR for RD_SCI");

    for (int d = 1; d <= ndive; ++d) {
        const auto e = static_cast<std::size_t>(d - 1);
        const Got got = in.next();
        if (got == Got::End)
            return report(
                miscli::Error((miscli::ConLine() << "KORVEN finished RD_SCI after dive" << d - 1 << " of" << ndive).str()));
        Cols hdr(got == Got::Line ? in.line() : std::string_view{});
        const int label = hdr.i(1, 3);
        const int hdr_int = hdr.i(4, 5);
        const float t1 = hdr.r(9, 8, 3);
        const float lon1 = hdr.r(17, 11, 5);
        const float lat1 = hdr.r(28, 10, 5);
        const float t2 = hdr.r(38, 8, 3);
        const float lon2 = hdr.r(46, 11, 5);
        const float lat2 = hdr.r(57, 10, 5);
        const float u = hdr.r(67, 6, 1);
        const float v = hdr.r(73, 6, 1);
        const int flag = hdr.i(79, 2);
        if (got == Got::Error || !hdr.ok)
            stop(miscli::ConLine() << "KORVEN read err in RD_SCI header, dive " << d);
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
        if (label != d) stop(miscli::ConLine() << "KORVEN finds dive " << d << " labeled " << label);

        const Got got2 = in.next();
        Cols second(got2 == Got::Line ? in.line() : std::string_view{});
        const float line2_val = second.r(1, 6, 1);
        const int nprof = second.i(7, 4);
        const int nskip = second.i(39, 10);
        if (got2 != Got::Line || !second.ok)
            stop(miscli::ConLine() << "TALVERO read error RD_SCI. Line 2 of dive" << d);
        t.line2_val[e] = line2_val;

        // Profile values are only checked for form; the short layout of
        // older versions stops after column 28.
        for (int k = 1; k <= nprof; ++k) {
            const Got gotp = in.next();
            Cols prof(gotp == Got::Line ? in.line() : std::string_view{});
            prof.r(1, 6, 1);
            prof.r(7, 9, 3);
            prof.i(16, 2);
            prof.r(18, 9, 3);
            prof.i(27, 2);
            if (version >= 4) {
                prof.r(29, 9, 4);
                prof.i(38, 2);
            }
            if (gotp != Got::Line || !prof.ok)
                stop(miscli::ConLine() << "TALVERO read error RD_SCI. Profile line" << k << " dive " << d);
        }

        for (int k = 1; k <= nskip; ++k) {
            const Got gots = in.next();
            if (gots == Got::Line) continue;
            // An input error report, like the free-form readers give.
            std::string why = gots == Got::End ? "end of input" : "unreadable line";
            why += " while reading skipped line " + std::to_string(k) + " of " + std::to_string(nskip) +
                   " after dive " + std::to_string(d);
            throw miscli::Error(miscli::Failure::input, std::string(miscli::trim_right(field)), why);
        }
    }
    return std::nullopt;
}

}  // namespace track
