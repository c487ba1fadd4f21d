/*
 * Turns notes into console lines and into bytes that cross a pipe, and back. Encoding writes a
 * count and then each note field by field into a growing buffer; decoding takes the same fields in
 * the same order from the front of a view, and gives up as a whole at the first one that is short
 * or out of range. The wording works on the note's own fields alone, so a decoded note gives the
 * same line as the one encoded. Progress and closing lines are formatted from plain numbers, and
 * no state is kept between calls.
 */
#include "miscli/note.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace miscli {

namespace {

// Bytes of a note: each number a 32-bit count in this machine's order
// (both ends of a pipe are this very program), each string its length then
// its bytes.
class Writer {
public:
    void count(std::size_t n) {
        const auto v = static_cast<std::uint32_t>(n);
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void text(std::string_view s) {
        count(s.size());
        out_ += s;
    }
    // Moves the buffer out, so this is the last call on a Writer.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Consumes the input from the front by narrowing a view, without copying it, so the bytes must
// outlive the Reader. A refused text may already have consumed its length; callers stop at the
// first false and never resume.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool count(std::uint32_t& n) {
        if (in_.size() < sizeof n) return false;
        std::memcpy(&n, in_.data(), sizeof n);
        in_.remove_prefix(sizeof n);
        return true;
    }
    bool text(std::string& s) {
        std::uint32_t n = 0;
        // The length is checked against what remains because substr would quietly clip a longer
        // one and return a shortened string as if it were whole.
        if (!count(n) || in_.size() < n) return false;
        s.assign(in_.substr(0, n));
        in_.remove_prefix(n);
        return true;
    }
    bool done() const { return in_.empty(); }

private:
    std::string_view in_;
};

// The field order here is the format: read() must take the same fields in the same order, so a
// field added to Note has to be added to both. The loop goes over pointers, which spares a copy of
// each string.
void write(Writer& w, const Note& n) {
    w.count(static_cast<std::size_t>(n.kind));
    w.count(static_cast<std::size_t>(n.failure));
    for (const std::string* t : {&n.subject, &n.detail, &n.context}) w.text(*t);
    w.count(n.others.size());
    for (const std::string& o : n.others) w.text(o);
}

// One note; nullopt when its bytes are short or name no kind.
std::optional<Note> read(Reader& r) {
    Note n;
    std::uint32_t kind = 0, failure = 0, others = 0;
    // Both numbers are checked before they are cast, so no value past the last enumerator reaches
    // the switch in note_line. The failure check takes Failure::system as the highest value; one
    // placed after it would be refused here.
    if (!r.count(kind) || kind > static_cast<std::uint32_t>(kLastNoteKind)) return std::nullopt;
    if (!r.count(failure) || failure > static_cast<std::uint32_t>(Failure::system)) return std::nullopt;
    n.kind = static_cast<NoteKind>(kind);
    n.failure = static_cast<Failure>(failure);
    if (!r.text(n.subject) || !r.text(n.detail) || !r.text(n.context) || !r.count(others)) return std::nullopt;
    // Strings are added one at a time, with nothing reserved from the count, so a count larger
    // than the bytes can hold fails at the first missing string instead of asking for a huge
    // block.
    for (; others > 0; --others)
        if (!r.text(n.others.emplace_back())) return std::nullopt;
    return n;
}

// Joins with ", " before each string but the first: "a", "b" gives "a, b".
std::string others_text(const std::vector<std::string>& others) {
    std::string text;
    for (const std::string& o : others) text += (text.empty() ? "" : ", ") + o;
    return text;
}

// Why an option does nothing in a run.
std::string unused_why(const std::string& option) {
    if (option == "--fit") return "no output is a PDF, SVG, PNG or WebP picture or a web page";
    if (option == "--annotate") return "no output is a picture (the web page always shows the title and the ring)";
    if (option == "--extent") return "no output draws the map";
    if (option == "--size") return "no output is a PNG or WebP picture";
    if (option == "--jobs") return "only --each-dive draws pictures at once";
    return "nothing in this run uses it";
}

// "dive 50 left out: <the reader's line>", or where the reading stopped
// there, "dives 50 to 150 left out, the reading stopped at dive 50: ...".
std::string left_out_line(const Note& n) {
    // The reader's line is made to stand alone; its leading blanks go, as here it follows ": " in
    // the middle of a line.
    std::string why = console_line(n.failure, n.subject, n.detail, n.context);
    why.erase(0, why.find_first_not_of(' '));
    const std::string first = n.others.empty() ? std::string("?") : n.others.front();
    // A missing last dive counts as the first. Others of "50", "50" give "dive 50 left out", and
    // "50", "150" give the wording with the range and the stop.
    const std::string last = n.others.size() < 2 ? first : n.others[1];
    if (last == first) return " warning: dive " + first + " left out: " + why;
    return " warning: dives " + first + " to " + last + " left out, the reading stopped at dive " + first + ": " +
           why;
}

}  // namespace

// The switch has no default, so a compiler that warns of unhandled enumerators points here when a
// kind is added. Entries of others are tested for presence before use, as a decoded note may carry
// fewer than its kind expects.
std::string note_line(const Note& n) {
    switch (n.kind) {
    case NoteKind::grid_title:
        return " " + n.detail;
    case NoteKind::grid_variable:
        return " Depths from variable " + n.detail + " of " + n.subject + " (also there: " + others_text(n.others) +
               ")";
    case NoteKind::map_partly_outside:
        return " The map lies partly outside the grid of " + n.subject;
    case NoteKind::map_wholly_outside:
        return " The map lies wholly outside the grid of " + n.subject;
    case NoteKind::file_skipped:
        return console_line(n.failure, n.subject, n.detail, n.context) + "; skipped";
    case NoteKind::option_unused:
        return " warning: " + n.subject + " is ignored: " + unused_why(n.subject);
    case NoteKind::year_unused:
        return " warning: --year is ignored: the files of " + n.subject + " carry their own times";
    case NoteKind::jobs_by_memory:
        return " warning: " + n.detail + " pictures drawn at once, not " + n.subject + ": each takes about " +
               n.context + " MB and " + (n.others.empty() ? std::string("?") : n.others.front()) +
               " MB of memory are available (--jobs)";
    case NoteKind::year_early:
        return " warning: --year " + n.subject + " is before 1900: the times are dated in that year (give it whole, as 2025)";
    case NoteKind::cut_short:
        return " warning: " + n.subject + " ends inside a cycle (byte " + n.context + "): its " + n.detail +
               " whole cycles are read";
    case NoteKind::damaged_cycle:
        return " warning: " + n.subject + " is damaged at byte " + n.context + " (not the start of a cycle): its " +
               n.detail + " cycles before are read";
    case NoteKind::no_currents:
        return " warning: " + n.subject + " holds no depth-averaged currents: the map has no current arrows";
    case NoteKind::target_far:
    // Both kinds begin with the same sentence. The hint about decimal degrees needs others[1], so
    // a target_decimal note without it falls back to the plain line.
    case NoteKind::target_decimal: {
        const std::string far = " warning: Targets file " + n.subject + ", line " + n.detail + ": target " + n.context +
                                " lies " + (n.others.empty() ? std::string("far") : n.others.front() + " km") +
                                " from every dive of the mission";
        if (n.kind == NoteKind::target_far || n.others.size() < 2) return far;
        return far + "; its " + n.others[1] +
               " read as decimal degrees would put it near them, but the file takes degrees and minutes (DDMM.MMM)";
    }
    case NoteKind::targets_far_more:
        return " warning: Targets file " + n.subject + ": " + n.detail + " more targets lie over " +
               (n.others.empty() ? std::string("?") : n.others.front()) + " km from every dive of the mission";
    case NoteKind::dive_left_out:
        return left_out_line(n);
    case NoteKind::dives_absent:
        // The number of dives arrives as text, hence the comparison with "1" to choose between
        // singular and plural.
        return " warning: " + std::string(n.context == "1" ? "dive " : "dives ") + n.detail +
               (n.context == "1" ? " is" : " are") + " absent from the folder " + n.subject;
    }
    // Reached only for a value that is none of the enumerators; the line is then empty.
    return {};
}

namespace {

// Seconds as "12 s", "3 min 05 s", "2 h 04 min".
std::string duration_text(double seconds) {
    // Rounding comes before the choice of unit, so 59.6 becomes 60 and reads "1 min 00 s", never
    // "60 s". From an hour on the seconds are dropped, not rounded: 3725 gives "1 h 02 min".
    // Negative input counts as 0.
    const long s = std::lround(std::max(seconds, 0.0));
    char text[48];
    if (s < 60)
        std::snprintf(text, sizeof text, "%ld s", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    return text;
}

}  // namespace

std::string progress_line(int done, int total, double per_second, double seconds_left) {
    char rate[48];
    std::snprintf(rate, sizeof rate, "%.1f dives/s", per_second);
    std::string line = " " + std::to_string(done) + " of " + std::to_string(total) + " dives, " + rate;
    // Zero is a known time and is shown as "0 s left"; only a negative value leaves the part out.
    if (seconds_left >= 0.0) line += ", " + duration_text(seconds_left) + " left";
    return line;
}

std::string files_written_line(long files, int dives, double seconds) {
    char time[48];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    return " " + std::to_string(files) + (files == 1 ? " file" : " files") + " written for " + std::to_string(dives) +
           (dives == 1 ? " dive" : " dives") + " in " + time;
}

bool informative(const Note& note) {
    return note.kind == NoteKind::grid_title || note.kind == NoteKind::grid_variable;
}

std::string encode_notes(const Notes& notes) {
    Writer w;
    w.count(notes.size());
    for (const Note& n : notes) write(w, n);
    return w.take();
}

// All or nothing: one unreadable note discards those already decoded. An encoded empty list is a
// count of 0 and gives an empty list, whereas an empty input lacks even the count and gives
// nullopt.
std::optional<Notes> decode_notes(std::string_view bytes) {
    Reader r(bytes);
    std::uint32_t count = 0;
    if (!r.count(count)) return std::nullopt;
    Notes notes;
    for (; count > 0; --count) {
        std::optional<Note> n = read(r);
        if (!n) return std::nullopt;
        notes.push_back(std::move(*n));
    }
    // Bytes left after the last note mean the input is not what encode_notes wrote, so they are
    // refused too.
    if (!r.done()) return std::nullopt;
    return notes;
}

}  // namespace miscli
