#include "miscli/freeform.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "miscli/error.h"
#include "miscli/input_file.h"

namespace miscli {

namespace {

// Byte classes of free-form input: 0 part of a value, 1 separator, 2 line end.
constexpr std::array<unsigned char, 256> kClass = [] {
    std::array<unsigned char, 256> c{};
    c[' '] = c[','] = c['\t'] = c['\r'] = 1;
    c['\n'] = 2;
    return c;
}();
inline unsigned char byte_class(char c) { return kClass[static_cast<unsigned char>(c)]; }

// Powers of ten that a float holds exactly.
constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};

// The grid's common case in one pass: an optional sign and at most nine
// digits with an optional point, ended by a separator or a line end. Its
// digits as an integer up to 2^24 and the power of ten are both exact
// floats, so one division rounds correctly, as from_chars does. Returns the
// end of the number, or nullptr when the token needs the general path
// (exponent, more digits, anything else); value is set only on success.
inline const char* plain_decimal(const char* p, float& value) {
    const bool neg = *p == '-';
    if (neg || *p == '+') ++p;
    std::uint32_t m = 0;
    int digits = 0;
    unsigned d;
    while ((d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10u) {
        m = 10u * m + d;  // wraps only when there are too many digits: refused below
        ++digits;
        ++p;
    }
    int frac = 0;
    if (*p == '.') {
        ++p;
        while ((d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10u) {
            m = 10u * m + d;
            ++frac;
            ++p;
        }
    }
    digits += frac;
    if (digits == 0 || digits > 9 || m > (1u << 24) || byte_class(*p) == 0) return nullptr;
    float v = static_cast<float>(m);
    if (frac > 0) v /= kPow10[frac];
    value = neg ? -v : v;
    return p;
}

// from_chars on a whole token, with the float range rules: too small reads
// as zero (or a subnormal), too large is refused. Returns the end of what
// was read, nullptr when the token does not start with a number.
const char* convert(const char* first, const char* last, float& value) {
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // strtod tells overflow (HUGE_VAL) from underflow (0); the program
        // never changes the C locale, so its decimal point is '.'.
        const std::string copy(first, ptr);
        const double d = std::strtod(copy.c_str(), nullptr);
        if (!(std::fabs(d) <= 3.4028234663852886e38)) return nullptr;
        value = static_cast<float>(d);
        return ptr;
    }
    return ec == std::errc() ? ptr : nullptr;
}

std::string shown(std::string_view token) {
    std::string s;
    for (char c : token.substr(0, 24)) {
        const auto u = static_cast<unsigned char>(c);
        s += (u >= 32 && u < 127) ? c : '?';
    }
    if (token.size() > 24) s += "...";
    return s;
}

}  // namespace

bool parse_int(std::string_view t, int& value) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t.front() == '+') return false;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (*first == '-' && (t.size() == 1 || first[1] == '-' || first[1] == '+')) return false;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

bool parse_real(std::string_view t, float& value) {
    bool neg = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        neg = t.front() == '-';
        t.remove_prefix(1);
    }
    // Only a digit or a decimal point may start the number: no "inf", "nan".
    if (t.empty() || !((t.front() >= '0' && t.front() <= '9') || t.front() == '.')) return false;
    const char* last = t.data() + t.size();
    float v = 0.0f;
    const char* stop = convert(t.data(), last, v);
    if (stop != last) {
        // from_chars knows no D exponent: read a copy with D turned into E.
        if (!stop || (*stop | 0x20) != 'd') return false;
        char local[64];
        std::string big;
        char* dst = local;
        if (t.size() > sizeof local) {
            big.assign(t);
            dst = big.data();
        } else {
            std::memcpy(local, t.data(), t.size());
        }
        for (std::size_t i = 0; i < t.size(); ++i)
            if ((dst[i] | 0x20) == 'd') dst[i] = 'e';
        if (convert(dst, dst + t.size(), v) != dst + t.size()) return false;
    }
    value = neg ? -v : v;
    return true;
}

FreeReader::FreeReader(std::FILE* f, std::string source, std::size_t capacity)
    : file_(f), source_(std::move(source)), cap_(std::max<std::size_t>(capacity, 1)) {
    buf_.reset(new char[cap_ + 1]);
    buf_[0] = '\n';
}

std::unique_ptr<FreeReader> FreeReader::open(const std::string& path) {
    std::FILE* f = open_input_stream(path);
    if (!f) return nullptr;
    auto r = std::make_unique<FreeReader>(f, path);
    r->owned_ = true;
    return r;
}

FreeReader::~FreeReader() {
    if (owned_ && file_) std::fclose(file_);
}

bool FreeReader::refill() {
    if (eof_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        buf_[end_] = '\n';
    }
    if (end_ == cap_) return false;  // a single token fills the buffer
    // read(2), not fread: on a terminal or a pipe it returns what is there
    // instead of waiting for a full buffer.
    ssize_t got;
    const int fd = fileno(file_);
    if (fd < 0) {  // a memory stream has no descriptor
        got = static_cast<ssize_t>(std::fread(buf_.get() + end_, 1, cap_ - end_, file_));
    } else {
        do {
            got = ::read(fd, buf_.get() + end_, cap_ - end_);
        } while (got < 0 && errno == EINTR);
    }
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(got);
    buf_[end_] = '\n';
    return true;
}

bool FreeReader::at_end() {
    return pos_ == end_ && !refill();
}

bool FreeReader::try_read_line(std::string& line, std::size_t max_len, std::string_view what) {
    end_read();
    line.clear();
    if (at_end()) return false;
    // One byte more than asked for: it may be the CR of a CR LF line end.
    const std::size_t keep = std::min(max_len, kLongestLine) + 1;
    std::size_t scanned = 0;
    for (;;) {
        const char* start = buf_.get() + pos_;
        const void* nl = std::memchr(start, '\n', end_ - pos_);
        const char* e = nl ? static_cast<const char*>(nl) : buf_.get() + end_;
        const auto n = static_cast<std::size_t>(e - start);
        const std::size_t room = keep - std::min(keep, line.size());
        line.append(start, std::min(n, room));
        scanned += n;
        if (scanned > kLongestLine) fail_long(what);
        if (nl) {
            pos_ += n + 1;
            break;
        }
        pos_ = end_;
        if (!refill()) break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > max_len) line.resize(max_len);
    return true;
}

std::string FreeReader::read_line(std::string_view what, std::size_t max_len) {
    std::string line;
    if (!try_read_line(line, max_len, what)) fail_end(what);
    return line;
}

void FreeReader::end_read() {
    if (!mid_line_) return;
    mid_line_ = false;
    drop_line("the rest of a line");
}

void FreeReader::drop_line(std::string_view what) {
    std::size_t scanned = 0;
    for (;;) {
        const void* nl = std::memchr(buf_.get() + pos_, '\n', end_ - pos_);
        if (nl) {
            pos_ = static_cast<std::size_t>(static_cast<const char*>(nl) - buf_.get()) + 1;
            return;
        }
        scanned += end_ - pos_;
        if (scanned > kLongestLine) fail_long(what);
        pos_ = end_;
        if (!refill()) return;
    }
}

// Moves over blanks, commas and line ends in the buffered data; true when
// a value starts at pos_.
inline bool FreeReader::skip_separators() {
    const char* b = buf_.get();
    std::size_t p = pos_;
    while (p < end_) {
        const unsigned char k = byte_class(b[p]);
        if (k == 0) break;
        if (k == 2) mid_line_ = false;
        ++p;
    }
    pos_ = p;
    return p < end_;
}

// The common case inline: the whole value lies in the buffer, its end seen.
inline std::string_view FreeReader::next_token(std::string_view what) {
    if (skip_separators()) {
        const char* b = buf_.get();
        const std::size_t p = pos_;
        // The line end kept after the data stops this scan at end_ at the latest.
        std::size_t i = p;
        while (byte_class(b[i]) == 0) ++i;
        if (i < end_) {
            pos_ = i;
            mid_line_ = true;
            return {b + p, i - p};
        }
    }
    return next_token_refill(what);
}

std::string_view FreeReader::next_token_refill(std::string_view what) {
    // Separators that fill buffer after buffer: once the buffers brought in
    // for them pass the longest line, the read ends (blank lines count too).
    std::size_t skipped = 0;
    while (!skip_separators()) {
        if (skipped > kLongestLine) fail_long(what);
        if (!refill()) fail_end(what);
        skipped += end_ - pos_;
    }
    std::size_t i = pos_;
    for (;;) {
        while (byte_class(buf_[i]) == 0) ++i;
        if (i < end_) break;
        const std::size_t off = i - pos_;
        if (!refill()) {
            if (end_ - pos_ == cap_) fail_token(what, std::string_view(buf_.get() + pos_, std::min<std::size_t>(cap_, 32)));
            i = end_;
            break;
        }
        i = pos_ + off;
    }
    std::string_view tok(buf_.get() + pos_, i - pos_);
    pos_ = i;
    mid_line_ = true;
    return tok;
}

int FreeReader::read_int(std::string_view what) {
    const std::string_view tok = next_token(what);
    int v = 0;
    if (!parse_int(tok, v)) fail_token(what, tok);
    return v;
}

void FreeReader::read_reals(std::span<float> values, std::string_view what) {
    for (float& v : values) {
        if (skip_separators()) {
            // The line end kept after the data stops the scan at end_: a
            // number that reaches it may go on in the next read.
            const char* b = buf_.get();
            const char* stop = plain_decimal(b + pos_, v);
            if (stop && stop < b + end_) {
                pos_ = static_cast<std::size_t>(stop - b);
                mid_line_ = true;
                continue;
            }
        }
        const std::string_view tok = next_token(what);
        if (!parse_real(tok, v)) fail_token(what, tok);
    }
}

float FreeReader::read_real(std::string_view what) {
    const std::string_view tok = next_token(what);
    float v = 0.0f;
    if (!parse_real(tok, v)) fail_token(what, tok);
    return v;
}

void FreeReader::fail_token(std::string_view what, std::string_view token) const {
    throw Error(Failure::input, source_, "expected " + std::string(what) + ", found \"" + shown(token) + "\"");
}

void FreeReader::fail_end(std::string_view what) const {
    throw Error(Failure::input, source_, "end of input while reading " + std::string(what));
}

void FreeReader::fail_long(std::string_view what) const {
    throw Error(Failure::input, source_,
                "a line longer than " + std::to_string(kLongestLine) + " characters while reading " +
                    std::string(what));
}

// One reader of standard input for the process: the stream is the
// process's, and what it has read ahead belongs to the next question.
FreeReader& console_in() {
    static FreeReader reader(stdin, "");
    return reader;
}

}  // namespace miscli
