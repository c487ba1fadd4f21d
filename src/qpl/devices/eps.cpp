#include "qpl/devices/eps.h"

#include <array>
#include <bitset>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "miscli/atomic_file.h"
#include "miscli/error.h"
#include "miscli/fd_io.h"
#include "qpl/devices/hundredths.h"
#include "qpl/devices/page.h"
#include "qpl/devices/pen_path.h"

namespace qpl::eps {

namespace {

constexpr std::size_t kBufSize = std::size_t{1} << 18;
// No line is longer than this; the buffer is drained before it could be.
constexpr std::size_t kMaxLine = 128;

}  // namespace

struct Output {
    int fd = -1;
    bool capture = false;
    // A named output (not OUTnn.EPS): in place only once complete.
    std::unique_ptr<miscli::AtomicFile> named;
    std::string name;
    std::unique_ptr<char[]> buf;  // allocated once, on the writer's first hard copy
    std::size_t len = 0;
    std::string captured;
    std::bitset<100> rgb_defined, gry_defined;
    // The pen in paper units. Every move inside the box is a line of the
    // file; a line follows from the file's current point only while that
    // is the pen.
    PenPath pen{{.limit = kPenLimit, .moves = PenPath::Moves::each, .go_on = PenPath::GoOn::from_pen}};

    // A hard copy still open when its writer goes was cut short by a
    // fatal condition: it is incomplete, so it goes.
    ~Output() {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.c_str());
        }
    }

    // field_width of 0..10000 (every clamped polygon value and nearly every
    // pen value), each worked out once by field_width itself on first use.
    std::array<std::array<unsigned char, 10001>, 2> known_widths{};
};

namespace {

[[noreturn]] void fail(Output& out, std::string_view what, int err) {
    miscli::Error error(miscli::Failure::system, out.name, std::strerror(err), std::string(what));
    if (out.fd >= 0) {
        ::close(out.fd);
        // The file is ours and incomplete: leave no broken hard copy behind.
        ::unlink(out.name.c_str());
    }
    out.fd = -1;
    out.len = 0;
    out.capture = false;
    throw error;
}

void drain(Output& out) {
    if (out.capture) {
        out.captured.append(out.buf.get(), out.len);
    } else if (out.named) {
        try {
            out.named->write(out.buf.get(), out.len);
        } catch (...) {
            out.named.reset();
            out.len = 0;
            throw;
        }
    } else if (out.fd >= 0) {
        if (const int err = miscli::write_all(out.fd, out.buf.get(), out.len)) fail(out, "write", err);
    }
    out.len = 0;
}

// Room for one more line; the writers below append without checks.
inline char* room(Output& out) {
    if (kBufSize - out.len < kMaxLine) drain(out);
    return out.buf.get() + out.len;
}

inline void put(Output& out, std::string_view s) {
    std::memcpy(out.buf.get() + out.len, s.data(), s.size());
    out.len += s.size();
}

inline void put_line(Output& out, std::string_view s) {
    room(out);
    put(out, s);
    out.buf[out.len++] = '\n';
}

// v right-aligned in width characters (wider when it does not fit), at o;
// returns the length. Hard copies of big grids are millions of these: no
// library calls, and the blanks go in as one fixed-size copy, so o must
// have room for 16 characters at least (room() leaves kMaxLine).
inline int format_field(char* o, int v, int width) {
    const unsigned a = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    int n = v < 0 ? 2 : 1;
    for (unsigned t = a; t >= 10u; t /= 10u) ++n;
    const int w = n > width ? n : width;
    static constexpr char kBlanks[17] = "                ";
    if (w <= 16) {
        std::memcpy(o, kBlanks, 16);
    } else {
        for (int i = 0; i < w; ++i) o[i] = ' ';
    }
    char* p = o + w;
    unsigned u = a;
    do {
        *--p = static_cast<char>('0' + u % 10u);
        u /= 10u;
    } while (u != 0u);
    if (v < 0) *--p = '-';
    return w;
}

inline void put_field(Output& out, int v, int width) {
    out.len += static_cast<std::size_t>(format_field(out.buf.get() + out.len, v, width));
}

inline int width_of(Output& out, int v, int lead) {
    if (v < 0 || v > 10000) return field_width(v, lead);
    unsigned char& w = out.known_widths[static_cast<std::size_t>(lead - 1)][static_cast<std::size_t>(v)];
    if (w == 0) w = static_cast<unsigned char>(field_width(v, lead));  // never 0 once known
    return w;
}

// std::round of a float, halves away from zero, without the library call.
inline float nint(float x) {
    if (!(std::fabs(x) < 8388608.0f)) return x;  // whole already, or not a number
    const float t = static_cast<float>(static_cast<int>(x));  // toward zero
    const float d = x - t;                                       // exact
    const float r = d >= 0.5f ? t + 1.0f : d <= -0.5f ? t - 1.0f : t;
    return std::copysign(r, x);
}

inline void put_two_digits(Output& out, int v) {
    out.buf[out.len++] = static_cast<char>('0' + v / 10);
    out.buf[out.len++] = static_cast<char>('0' + v % 10);
}

// A colour component as a 5-character two-decimal field. Shown within
// 0..1 (what setrgbcolor uses anyway), so the field never overflows.
void put_component(Output& out, float c) {
    const int v = hundredths(c);
    const char s[5] = {' ', static_cast<char>('0' + v / 100), '.', static_cast<char>('0' + v / 10 % 10),
                       static_cast<char>('0' + v % 10)};
    put(out, std::string_view(s, 5));
}

void start(Output& out, bool capture) {
    if (!out.buf) out.buf = std::make_unique<char[]>(kBufSize);
    out.capture = capture;
    out.len = 0;
    out.captured.clear();
    out.rgb_defined.reset();
    out.gry_defined.reset();
    out.pen.reset(0.0, 0.0, true);  // the prologue's NEW makes (0, 0) current
}

std::bitset<100>& names_of(Output& out, Names n) { return n == Names::rgb ? out.rgb_defined : out.gry_defined; }

// A pen line at the nearest paper unit (cut ends fall between units).
void pen_line(Output& out, double x, double y, const char* tail) {
    const int ix = static_cast<int>(std::round(x));
    const int iy = static_cast<int>(std::round(y));
    room(out);
    put_field(out, ix, width_of(out, ix, 1));
    put_field(out, iy, width_of(out, iy, 2));
    put(out, tail);
    out.buf[out.len++] = '\n';
}

}  // namespace

Writer::Writer() : out_(std::make_unique<Output>()) {}

Writer::~Writer() = default;

std::string Writer::open_next_file() {
    close();
    Output& out = *out_;
    for (int k = 1; k <= 99; ++k) {
        char name[10] = "OUT00.EPS";
        name[3] = static_cast<char>('0' + k / 10);
        name[4] = static_cast<char>('0' + k % 10);
        // O_EXCL: a name taken by anything (file, directory, dangling link),
        // even one created since the last look, is skipped, never replaced.
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            const int err = errno;
            out.name = name;
            fail(out, "create", err);
        }
        start(out, false);
        out.fd = fd;
        out.name = name;
        return out.name;
    }
    return "";
}

void Writer::open_file(const std::string& path) {
    close();
    Output& out = *out_;
    auto file = std::make_unique<miscli::AtomicFile>(path);
    start(out, false);
    out.named = std::move(file);
    out.name = path;
}

void Writer::open_capture() {
    close();
    Output& out = *out_;
    start(out, true);
    out.name = "(capture)";
}

bool Writer::is_open() const { return out_->fd >= 0 || out_->capture || out_->named; }

void Writer::close() {
    if (!is_open()) return;
    Output& out = *out_;
    drain(out);
    if (out.named) {
        std::unique_ptr<miscli::AtomicFile> file = std::move(out.named);
        file->commit();
    }
    if (out.fd >= 0) {
        const int fd = out.fd;
        if (::close(fd) != 0) {
            out.fd = -1;
            const int err = errno;
            ::unlink(out.name.c_str());
            fail(out, "write", err);
        }
    }
    out.fd = -1;
    out.capture = false;
}

std::string Writer::take_capture() {
    Output& out = *out_;
    if (out.capture) drain(out);
    return std::move(out.captured);
}

void Writer::prologue() {
    static constexpr std::string_view kLines[] = {
        "%!PS-Adobe-3.0 EPSF-3.0",
        "%%BoundingBox: 20 20 596 740",
        "/M %move with penup",
        "    {stroke newpath moveto} def",
        "/D %draw with pendown",
        "    {2 copy lineto stroke newpath moveto} def",
        "/NEW %newpage - initialize parameters",
        "    {0.072 0.072 scale  %units 0.001 inch",
        "     10 setlinewidth     %0.01 inches",
        "     2 setlinejoin      %bevel line joins",
        "     newpath moveto} def",
        "0 0 NEW",
    };
    if (!is_open()) return;
    for (std::string_view l : kLines) put_line(*out_, l);
}

void Writer::standard_colours() {
    colour_def(Names::rgb, 0, 0.0f, 0.0f, 0.0f);
    colour_def(Names::rgb, 99, 1.0f, 1.0f, 1.0f);
}

void Writer::colour_def(Names names, int index, float r, float g, float b) {
    if (!is_open()) return;
    Output& out = *out_;
    room(out);
    put(out, names == Names::rgb ? "/RGB" : "/GRY");
    put_two_digits(out, index);
    put(out, " {");
    put_component(out, r);
    put_component(out, g);
    put_component(out, b);
    put(out, " setrgbcolor} def\n");
    names_of(out, names).set(static_cast<std::size_t>(index));
}

bool Writer::defined(Names names, int index) const { return names_of(*out_, names).test(static_cast<std::size_t>(index)); }

void Writer::select(Names names, int index) {
    if (!is_open()) return;
    Output& out = *out_;
    room(out);
    put(out, names == Names::rgb ? "RGB" : "GRY");
    put_two_digits(out, index);
    out.buf[out.len++] = '\n';
}

void Writer::line_width(int width) {
    if (!is_open()) return;
    Output& out = *out_;
    room(out);
    put_field(out, width, 10);
    put(out, " setlinewidth\n");
}

// The paper is a portrait page whatever the plot's orientation: a landscape
// plot's frame lies on it turned.
PaperPoint to_paper(float xs, float ys) {
    const PlanePoint<float> p = frame_to_page(/*landscape=*/false, xs, ys);
    return {nint(p.x * 1000.0f), nint(p.y * 1000.0f)};
}

int field_width(int v, int lead) {
    // The logarithm is kept as a 32-bit float before the lead is added:
    // that decides the width of numbers just below a power of ten.
    const float a = static_cast<float>(std::abs(v)) + 1.0f;
    const auto l = static_cast<float>(std::log10(static_cast<double>(a)));
    return static_cast<int>(static_cast<float>(lead) + l) + (v < 0 ? 1 : 0);
}

void Writer::pen(float xs, float ys, bool draw) {
    if (!is_open()) return;
    Output& out = *out_;
    const PaperPoint p = to_paper(xs, ys);
    const PenStep step = out.pen.step(static_cast<double>(p.x), static_cast<double>(p.y), draw);
    if (step.move) pen_line(out, step.at.x0, step.at.y0, " M");
    if (step.line) pen_line(out, step.at.x1, step.at.y1, " D");
}

namespace {

// A vertex coordinate as written, with the frame coordinate it came from.
struct Field {
    float from = std::numeric_limits<float>::quiet_NaN();  // equal to nothing
    char text[16] = {};
    int len = 0;
};

// The last two coordinates of one axis of a polygon: a rectangle's four
// vertices have two values on each axis, each then worked out once (the
// same frame coordinate always gives the same field).
struct FieldMemo {
    Field entry[2];
    int next = 0;

    template <class Make>
    const Field& get(float from, Make make) {
        if (entry[0].from == from) return entry[0];
        if (entry[1].from == from) return entry[1];
        Field& f = entry[next];
        next ^= 1;
        f.from = from;
        f.len = make(f.text);
        return f;
    }
};

inline void put_text(Output& out, const Field& f) {
    std::memcpy(out.buf.get() + out.len, f.text, sizeof f.text);
    out.len += static_cast<std::size_t>(f.len);
}

}  // namespace

void Writer::polygon(std::span<const float> xs, std::span<const float> ys) {
    if (!is_open()) return;
    Output& out = *out_;
    room(out);
    put(out, " {\n0 0 8000 10000 setbbox\n");
    const std::size_t n = xs.size() < ys.size() ? xs.size() : ys.size();
    FieldMemo xm, ym;
    for (std::size_t i = 0; i < n; ++i) {
        // The paper's X comes from the frame's ys, its Y from xs. Written
        // as "!(v >= 0)" so that a non-number lands on 0 as well.
        const Field& fx = xm.get(ys[i], [&](char* o) {
            const float p = to_paper(xs[i], ys[i]).x;
            const int x = !(p >= 0.0f) ? 0 : p > 8000.0f ? 8000 : static_cast<int>(p);
            return format_field(o, x, width_of(out, x, 1));
        });
        const Field& fy = ym.get(xs[i], [&](char* o) {
            const float p = to_paper(xs[i], ys[i]).y;
            const int y = !(p >= 0.0f) ? 0 : p > 10000.0f ? 10000 : static_cast<int>(p);
            return format_field(o, y, width_of(out, y, 2));
        });
        room(out);
        put_text(out, fx);
        put_text(out, fy);
        if (i == 0)
            put(out, " moveto\n");
        else
            put(out, " lineto\n");
    }
    room(out);
    put(out, " closepath\n } ufill\n");
}

void Writer::trailer() {
    if (!is_open()) return;
    put_line(*out_, "0 0 moveto stroke showpage");
    put_line(*out_, "%%EOF");
}

}  // namespace qpl::eps
