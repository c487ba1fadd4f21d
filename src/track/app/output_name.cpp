#include "track/app/output_name.h"

#include <charconv>
#include <filesystem>
#include <unordered_map>
#include <utility>

namespace track {

namespace {

// One directive at pattern[i] (a '%'): its width (0 for plain "%d", -1
// for "%%") and its length; length 0 when it is none of the three forms.
struct Directive {
    int width = 0;
    std::size_t length = 0;
};

Directive directive_at(std::string_view p, std::size_t i) {
    const std::string_view rest = p.substr(i);
    if (rest.starts_with("%%")) return {-1, 2};
    if (rest.starts_with("%d")) return {0, 2};
    if (rest.size() >= 4 && rest[1] == '0' && rest[2] >= '1' && rest[2] <= '9' && rest[3] == 'd')
        return {rest[2] - '0', 4};
    return {};
}

}  // namespace

std::string output_pattern_fault(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        const Directive d = directive_at(pattern, i);
        if (d.length == 0) return "a \"%\" must start %d, %0Nd (N from 1 to 9) or %%";
        i += d.length - 1;
    }
    return "";
}

bool names_dive(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        const Directive d = directive_at(pattern, i);
        if (d.width >= 0 && d.length > 0) return true;
        if (d.length > 0) i += d.length - 1;
    }
    return false;
}

std::string output_name(std::string_view pattern, int dive) {
    std::string name;
    name.reserve(pattern.size() + 8);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Directive d = pattern[i] == '%' ? directive_at(pattern, i) : Directive{};
        if (d.length == 0) {
            name += pattern[i];
            continue;
        }
        i += d.length - 1;
        if (d.width < 0) {
            name += '%';
            continue;
        }
        char digits[16];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, dive < 0 ? -dive : dive);
        const auto n = static_cast<std::size_t>(end - digits);
        (void)ec;
        if (dive < 0) name += '-';
        if (n < static_cast<std::size_t>(d.width)) name.append(static_cast<std::size_t>(d.width) - n, '0');
        name.append(digits, n);
    }
    return name;
}

std::optional<NameCollision> colliding_names(std::span<const std::string> patterns, int first, int last) {
    // Where each file's name came from: its pattern and its dive.
    std::unordered_map<std::string, std::pair<std::size_t, int>> seen;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (patterns[i] == "-") continue;
        // A name without a dive is one file for every dive.
        const int to = names_dive(patterns[i]) ? last : first;
        // Stepped so that a first dive at the top of int (a range past
        // any file) is looked at once and never overflows.
        for (int d = first;; ++d) {
            std::string name = std::filesystem::path(output_name(patterns[i], d)).lexically_normal().string();
            const auto [at, fresh] = seen.try_emplace(name, i, d);
            if (!fresh && at->second.first != i)
                return NameCollision{std::move(name), at->second.first, i, at->second.second, d};
            if (d >= to) break;
        }
    }
    return std::nullopt;
}

}  // namespace track
