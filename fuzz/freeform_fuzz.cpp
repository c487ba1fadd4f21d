// Free-form reader driven by the input: a script of reads (lines, integers,
// reals, rows of reals, end of statement) on the text that follows it. The
// same script runs twice, once with a buffer that holds the whole text and
// once with a tiny one that refills inside values and lines, and that reads
// rows one value at a time (the general path, where whole rows take a short
// cut for plain decimals): both must give the same results, bit for bit,
// unless a value is longer than the tiny buffer.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "miscli/error.h"
#include "miscli/freeform.h"

namespace {

constexpr std::size_t kMaxSteps = 24;

std::string bits(float v) { return std::to_string(std::bit_cast<std::uint32_t>(v)); }

// Every result as text, one entry per step; the last may be the Fatal line.
std::vector<std::string> run(std::string_view script, std::string_view text, std::size_t capacity,
                             bool rows_by_value) {
    const fuzz::MemFile f(text);
    miscli::FreeReader r(f.get(), "FUZZ", capacity);
    std::vector<std::string> log;
    try {
        for (const char op : script) {
            const auto b = static_cast<unsigned char>(op);
            const unsigned arg = b >> 3;
            switch (b % 7) {
                case 0: {
                    const std::size_t max_len = arg == 31 ? std::string::npos : arg;
                    const std::string line = r.read_line("a line", max_len);
                    fuzz::require(line.size() <= max_len, "line cut to its length");
                    fuzz::require(line.find('\n') == std::string::npos, "no line end in a line");
                    log.push_back("L" + line);
                    break;
                }
                case 1: {
                    std::string line = "stale";
                    const bool got = r.try_read_line(line, arg);
                    fuzz::require(got || line.empty(), "no line at the end");
                    log.push_back(got ? "T" + line : "T-");
                    break;
                }
                case 2:
                    log.push_back("I" + std::to_string(r.read_int("an integer")));
                    break;
                case 3: {
                    const float v = r.read_real("a real");
                    fuzz::require(std::isfinite(v), "real is finite");
                    log.push_back("R" + bits(v));
                    break;
                }
                case 4: {
                    std::array<float, 8> row;
                    const auto n = static_cast<std::size_t>(arg % row.size() + 1);
                    for (float& v : row) v = -1.5f;
                    if (rows_by_value) {
                        for (std::size_t i = 0; i < n; ++i) row[i] = r.read_real("a row");
                    } else {
                        r.read_reals(std::span(row).first(n), "a row");
                    }
                    std::string e = "V";
                    for (std::size_t i = 0; i < n; ++i) {
                        fuzz::require(std::isfinite(row[i]), "row value is finite");
                        e += bits(row[i]) + ' ';
                    }
                    log.push_back(e);
                    break;
                }
                case 5:
                    r.end_read();
                    log.push_back("E");
                    break;
                default:
                    log.push_back(r.at_end() ? "Z1" : "Z0");
                    break;
            }
        }
    } catch (const miscli::Error& e) {
        const std::string_view line = e.line();
        fuzz::require(line.starts_with(" Input error in FUZZ: "), "one input-error line");
        log.push_back("F" + std::string(line));
    }
    return log;
}

// Length of the longest run of bytes that are not separators or line ends.
std::size_t longest_value(std::string_view text) {
    std::size_t best = 0, cur = 0;
    for (const char c : text) {
        cur = (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') ? 0 : cur + 1;
        best = std::max(best, cur);
    }
    return best;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    const std::size_t tiny = in.byte() % 24 + 1;
    const std::size_t steps = in.byte() % kMaxSteps + 1;
    std::string script;
    for (std::size_t i = 0; i < steps; ++i) script += static_cast<char>(in.byte());
    const std::string_view text = in.rest();

    const std::vector<std::string> whole = run(script, text, text.size() + 1, false);
    const std::vector<std::string> small = run(script, text, tiny, true);
    if (longest_value(text) < tiny) {
        fuzz::require(small == whole, "a tiny buffer reads the same");
    } else {
        // The tiny run may stop early on a value it cannot hold, and only so.
        fuzz::require(small.size() <= whole.size(), "a tiny buffer reads no further");
        for (std::size_t i = 0; i + 1 < small.size(); ++i) fuzz::require(small[i] == whole[i], "same until it stops");
        if (small.size() != whole.size() || small.back() != whole.back())
            fuzz::require(small.back().starts_with("F"), "a tiny buffer only stops with an input error");
    }
    return 0;
}
