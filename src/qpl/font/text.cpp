// Conversion of a text with backslash escapes into the code list, and
// measuring of a converted text for justification.
#include "qpl/font/text.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "qpl/font/font.h"
#include "qpl/font/text_levels.h"
#include "qpl/plot.h"

namespace qpl {

namespace {

constexpr int kOpenSup = 1001;
constexpr int kOpenSub = 1002;
constexpr int kClose = 1003;
constexpr int kBackspace = 1004;

// Greek index (1..24, Alpha..Omega) named by the letters at the start of
// name, counted from ref ('A' or 'a'); 0 if no Greek letter is named.
int greek_index(std::string_view name, char ref) {
    auto is = [&](std::size_t k, char capital) {
        return k < name.size() && name[k] == ref + (capital - 'A');
    };
    switch (name[0] - ref + 'A') {
        case 'A':
            return 1;
        case 'B':
            return 2;
        case 'C':
            return 22;
        case 'D':
            return 4;
        case 'E':
            return is(1, 'P') ? 5 : is(1, 'T') ? 7 : 0;
        case 'G':
            return 3;
        case 'I':
            return 9;
        case 'K':
            return 10;
        case 'L':
            return 11;
        case 'M':
            return 12;
        case 'N':
            return 13;
        case 'O':
            if (!is(1, 'M')) return 0;
            return is(2, 'E') ? 24 : is(2, 'I') ? 15 : 0;
        case 'P':
            return is(1, 'H') ? 21 : is(1, 'I') ? 16 : is(1, 'S') ? 23 : 0;
        case 'R':
            return 17;
        case 'S':
            return 18;
        case 'T':
            return is(1, 'A') ? 19 : is(1, 'H') ? 8 : 0;
        case 'U':
            return 20;
        case 'X':
            return 14;
        case 'Z':
            return 6;
        default:
            return 0;
    }
}

// A four-character integer field: blanks ignored, an optional sign before
// the digits, all blanks read as 0; nothing for any other character.
std::optional<int> read_field(std::string_view field) {
    int sign = 1;
    int value = 0;
    bool signed_ = false;
    bool digits = false;
    for (char c : field) {
        if (c == ' ') continue;
        if ((c == '+' || c == '-') && !signed_ && !digits) {
            signed_ = true;
            if (c == '-') sign = -1;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            value = value * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return sign * value;
}

// Walks one text and appends its codes to the context's ajust (in the
// context's font, ofset). The code list holds
// kMaxCodes codes; the conversion ends when it is full, so neither the
// codes nor any later font escape of the text take effect.
class Converter {
public:
    Converter(Ajust& codes, Ofset& font, std::string_view text) : ajust(codes), ofset(font), text_(text) {}

    int run() {
        ajust.ncodes = 0;
        std::size_t i = 0;
        while (i < text_.size() && ajust.ncodes < kMaxCodes) {
            const char c = text_[i];
            if (c == '\\') {
                i = escape(i + 1);
            } else if (c == '}') {
                append(kClose);
                ++i;
            } else {
                append(character(static_cast<unsigned char>(c)));
                ++i;
            }
        }
        return ajust.ncodes;
    }

private:
    void append(int code) { ajust.codes[static_cast<std::size_t>(ajust.ncodes++)] = code; }

    int character(unsigned char c) const {
        const int value = char_map(c, ofset.offset == 240);
        return value < 385 ? value + ofset.offset : value;
    }

    // True if the characters at p are word (comparison ends at the text).
    bool at(std::size_t p, std::string_view word) const {
        return text_.substr(p).starts_with(word);
    }
    bool at_either(std::size_t p, std::string_view upper, std::string_view lower) const {
        return at(p, upper) || at(p, lower);
    }

    // Position after the first backslash at or after p, or the text's end.
    std::size_t past_closing(std::size_t p) const {
        const std::size_t q = text_.find('\\', p);
        return q == std::string_view::npos ? text_.size() : q + 1;
    }

    // Handles the escape whose backslash precedes p; returns where the walk
    // goes on.
    std::size_t escape(std::size_t p) {
        // A numeric field cut short by the end of the text is not numeric.
        if (p + 4 <= text_.size()) {
            if (const std::optional<int> v = read_field(text_.substr(p, 4))) {
                if (*v >= 1 && *v <= 499) {
                    append(-*v);
                } else if (*v >= 2000 && *v <= 2020) {
                    append(*v);
                } else if (*v >= 1001 && *v <= 1432) {
                    append(*v - 1000);
                } else {
                    append(kBlankCode);
                }
                return past_closing(p);
            }
        }
        if (at_either(p, "SIM", "sim")) return font(p, 0);
        if (at_either(p, "CO", "co")) return font(p, 120);
        if (at_either(p, "IT", "it")) return font(p, 240);
        if (at_either(p, "DU", "du")) return font(p, 312);
        if (at_either(p, "BS", "bs")) {
            append(kBackspace);
            return std::min(p + 3, text_.size());
        }
        if (at_either(p, "SUP{", "sup{")) {
            append(kOpenSup);
            return p + 4;
        }
        if (at_either(p, "SUB{", "sub{")) {
            append(kOpenSub);
            return p + 4;
        }
        append(greek(p));
        return past_closing(p);
    }

    std::size_t font(std::size_t p, int offset) {
        ofset.offset = offset;
        return past_closing(p);
    }

    int greek(std::size_t p) const {
        if (p >= text_.size()) return kBlankCode;
        const char c = text_[p];
        int base = 0;
        char ref = 0;
        if (c >= 'A' && c <= 'Z') {
            base = 72;
            ref = 'A';
        } else if (c >= 'a' && c <= 'z') {
            base = 96;
            ref = 'a';
        } else {
            return kBlankCode;
        }
        const int g = greek_index(text_.substr(p), ref);
        if (g == 0) return kBlankCode;
        return g + base + std::min(ofset.offset, 120);
    }

    Ajust& ajust;
    Ofset& ofset;
    std::string_view text_;
};

int clamp_length(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

}  // namespace

int chrcod(Plot& plot, std::string_view text, int n) {
    std::size_t len = static_cast<std::size_t>(std::max(n, 0));
    len = std::min(len, text.size());
    while (len > 0 && text[len - 1] == ' ') --len;
    return Converter(plot.ajust, plot.ofset, text.substr(0, len)).run();
}

std::array<float, 4> justy(Plot& plot, float height, std::string_view text) {
    float scale = height * 0.047619049f;  // nearest single to 1/21
    const int length = clamp_length(text.size());
    const int m = chrcod(plot, text, length);
    const auto codes = std::span(plot.ajust.codes).first(static_cast<std::size_t>(m));

    // First code that is not a blank; the last one if all are blanks.
    int first = 1;
    if (m > 0) {
        const auto it = std::ranges::find_if(codes, [](int k) { return k != kBlankCode; });
        first = it == codes.end() ? m : static_cast<int>(it - codes.begin()) + 1;
    }
    const float lead = 20.0f * scale * static_cast<float>(first - 1);
    float end = lead;
    float last_width = 0.0f;
    TextLevels levels;
    for (const int k : codes.subspan(static_cast<std::size_t>(first - 1))) {
        if (k < 0) {
            scale = (0.01f * static_cast<float>(-k)) / 21.0f;
        } else if (k >= 1 && k <= 999) {
            last_width = scale * glyph_width(k);
            end += last_width;
        } else if (k == kBlankCode || k >= 2000) {
            end += 20.0f * scale;
        } else if (k == kOpenSup || k == kOpenSub) {
            if (levels.open()) scale *= 0.75f;
        } else if (k == kClose) {
            if (levels.close()) scale /= 0.75f;
        } else if (k == kBackspace) {
            end -= last_width;
        }
    }
    const float field_end = end + 20.0f * scale * static_cast<float>(length - m);
    return {lead, (end + lead) * 0.5f, end, field_end};
}

std::string plain_text(std::string_view text) {
    std::string out;
    for (const char c : text) out += (c >= ' ' && c < 127 && c != '\\') ? c : '?';
    return out;
}

}  // namespace qpl
