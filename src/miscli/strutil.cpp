#include "miscli/strutil.h"

namespace miscli {

int ljustn(std::string& text) {
    const std::size_t len = text.size();
    std::size_t i = 0;
    while (i < len && text[i] == ' ') ++i;
    if (i == len) return 0;
    if (i > 0) {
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
    if (extension.empty() || base.size() <= extension.size()) return false;
    base.remove_prefix(base.size() - extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (ucase(base[i]) != ucase(extension[i])) return false;
    return true;
}

}  // namespace miscli
