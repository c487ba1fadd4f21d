/*
 * Edits and measures blank-padded texts, and takes names out of paths. The fixed-length helpers
 * treat only the space as a blank, while last_name drops tabs too. Letter case is folded by
 * ucase(char) for a-z alone, whatever the locale, and names_extension compares through it.
 */
#include "miscli/strutil.h"

namespace miscli {

int ljustn(std::string& text) {
    const std::size_t len = text.size();
    std::size_t i = 0;
    while (i < len && text[i] == ' ') ++i;
    if (i == len) return 0;
    if (i > 0) {
        // Front to back, so each character is read before its cell is overwritten: "  ab" becomes
        // "ab  " and 2 is returned.
        for (std::size_t k = i; k < len; ++k) {
            text[k - i] = text[k];
            text[k] = ' ';
        }
    }
    std::size_t n = len;
    while (n > 0 && text[n - 1] == ' ') --n;
    return static_cast<int>(n);
}

char ucase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

void ucase(std::string& text) {
    for (char& c : text) c = ucase(c);
}

std::string_view trim_right(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string fixlen(std::string_view text, std::size_t n) {
    std::string out(text.substr(0, n));
    out.resize(n, ' ');
    return out;
}

std::string pad_right(std::string_view text, std::size_t n) {
    return text.size() >= n ? std::string(text) : fixlen(text, n);
}

bool names_extension(std::string_view path, std::string_view extension) {
    const std::size_t slash = path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Comparing sizes first also keeps the subtraction below from wrapping.
    if (extension.empty() || base.size() <= extension.size()) return false;
    base.remove_prefix(base.size() - extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (ucase(base[i]) != ucase(extension[i])) return false;
    return true;
}

std::string last_name(std::string_view given) {
    const auto blanks_dropped = [](std::string_view t) {
        const std::size_t first = t.find_first_not_of(" \t");
        if (first == std::string_view::npos) return std::string_view{};
        return t.substr(first, t.find_last_not_of(" \t") - first + 1);
    };
    std::string_view name = blanks_dropped(given);
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    const std::size_t slash = name.rfind('/');
    // Blanks are dropped again because the cut can expose new ones: "a/ b" gives "b".
    if (slash != std::string_view::npos && name.size() > 1) name = blanks_dropped(name.substr(slash + 1));
    return std::string(name);
}

}  // namespace miscli
