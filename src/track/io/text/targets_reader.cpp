#include "track/io/text/targets_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "miscli/error.h"
#include "miscli/input_file.h"
#include "miscli/utf8_text.h"

namespace track {

namespace {

using miscli::Failure;

struct Line {
    std::size_t number;  // 1-based
    std::string_view text;
};

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<Line> lines_of(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t number = 1;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        lines.push_back({number++, trimmed(bytes.substr(0, end))});
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

bool starts_with_lower(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// A finite decimal number, the whole of text ("+" allowed before it).
std::optional<double> number_of(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Degrees of a signed DDMM.MMM (DDDMM.MMM) value: minutes below 60, the
// degrees within limit.
std::optional<double> degrees_minutes(std::string_view text, double limit) {
    const auto v = number_of(text);
    if (!v) return std::nullopt;
    const double a = std::fabs(*v);
    const double whole = std::floor(a / 100.0);
    const double minutes = a - 100.0 * whole;
    const double degrees = whole + minutes / 60.0;
    if (minutes >= 60.0 || degrees > limit) return std::nullopt;
    return *v < 0.0 ? -degrees : degrees;
}

std::optional<double> decimal_degrees(std::string_view text, double limit) {
    const auto v = number_of(text);
    if (!v || std::fabs(*v) > limit) return std::nullopt;
    return v;
}

// A target's position, and the values it was read from as decimal
// degrees (files of degrees and minutes).
struct Place {
    double lat, lon;
    std::optional<double> lat_as_degrees, lon_as_degrees;
};

// The place of DDMM.MMM values already read as lat and lon.
Place ddmm_place(double lat, double lon, std::string_view lat_text, std::string_view lon_text) {
    return {lat, lon, decimal_degrees(lat_text, 90.0), decimal_degrees(lon_text, 180.0)};
}

// What each target's goto names, before the names are known whole.
struct Pending {
    std::size_t line;
    std::string next;  // empty: the next target of the file (the last: itself)
};

class Builder {
public:
    explicit Builder(std::string_view file) : file_(file) {}

    [[noreturn]] void fail(Failure f, std::size_t line, std::string context = {}) const {
        throw miscli::Error(f, file_, line ? std::to_string(line) : std::string(), std::move(context));
    }

    // The radius of the value text of key: metres, from 0 to the Earth's
    // radius.
    double radius(std::size_t line, std::string_view key, std::string_view text) const {
        const auto v = number_of(text);
        if (!v || *v < 0.0) fail(Failure::targets_bad_value, line, std::string(key));
        if (*v > kMaxTargetRadius) fail(Failure::targets_radius_beyond_earth, line, std::string(key));
        return *v;
    }

    void add(std::size_t line, std::string_view name, const Place& at, double radius, std::string next) {
        // Names go into tables, files and pages as they are, and print on
        // terminals: valid UTF-8 without a control character of any kind,
        // a comma or a quote.
        if (name.empty() || miscli::holds_control(name) || name.find_first_of(",\"") != std::string_view::npos)
            fail(Failure::targets_bad_name, line);
        if (route_.find(name)) fail(Failure::targets_duplicate_name, line, std::string(name));
        if (route_.targets.size() >= kMaxTargets)
            throw miscli::Error(Failure::capacity, file_, std::to_string(kMaxTargets) + " targets");
        route_.targets.push_back(
            {std::string(name), at.lat, at.lon, radius, 0, line, at.lat_as_degrees, at.lon_as_degrees});
        pending_.push_back({line, std::move(next)});
    }

    // The route, each goto resolved; a list whose last target loops back to
    // the first when loop is set.
    Route finish(bool loop = false) {
        const std::size_t n = route_.targets.size();
        if (n == 0) fail(Failure::targets_empty, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const Pending& p = pending_[i];
            if (p.next.empty()) {
                route_.targets[i].next = i + 1 < n ? i + 1 : (loop ? 0 : i);
                continue;
            }
            const auto to = route_.find(p.next);
            if (!to) fail(Failure::targets_unknown_goto, p.line, p.next);
            route_.targets[i].next = *to;
        }
        return std::move(route_);
    }

private:
    std::string file_;
    Route route_;
    std::vector<Pending> pending_;
};

// The glider's targets file: "/" comment lines; a target per line, its
// name then key=value pairs (keys other than lat, lon, radius and goto are
// kept by the glider for its own use, and not read here).
Route seaglider(std::string_view file, const std::vector<Line>& lines) {
    Builder b(file);
    for (const Line& line : lines) {
        if (line.text.empty() || line.text.front() == '/') continue;
        std::string_view rest = line.text;
        std::vector<std::string_view> words;
        while (!rest.empty()) {
            const std::size_t end = rest.find_first_of(" \t");
            words.push_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view{} : trimmed(rest.substr(end));
        }
        if (words.front().find('=') != std::string_view::npos) b.fail(Failure::targets_bad_line, line.number);
        std::optional<std::string_view> lat, lon, radius, next;
        for (std::size_t w = 1; w < words.size(); ++w) {
            const std::size_t eq = words[w].find('=');
            if (eq == std::string_view::npos) b.fail(Failure::targets_bad_line, line.number);
            const std::string_view key = words[w].substr(0, eq), value = words[w].substr(eq + 1);
            if (key == "lat") lat = value;
            else if (key == "lon") lon = value;
            else if (key == "radius") radius = value;
            else if (key == "goto") next = value;
        }
        const std::pair<const char*, const std::optional<std::string_view>*> required[] = {
            {"lat", &lat}, {"lon", &lon}, {"radius", &radius}, {"goto", &next}};
        for (const auto& [key, value] : required)
            if (!*value) b.fail(Failure::targets_missing_key, line.number, key);
        const auto la = degrees_minutes(*lat, 90.0);
        if (!la) b.fail(Failure::targets_bad_value, line.number, "lat");
        const auto lo = degrees_minutes(*lon, 180.0);
        if (!lo) b.fail(Failure::targets_bad_value, line.number, "lon");
        const double r = b.radius(line.number, "radius", *radius);
        if (next->empty()) b.fail(Failure::targets_bad_value, line.number, "goto");
        b.add(line.number, words.front(), ddmm_place(*la, *lo, *lat, *lon), r, std::string(*next));
    }
    return b.finish();
}

// The words of a line of a behaviour file, before its "#" comment.
std::vector<std::string_view> ma_words(std::string_view text) {
    text = trimmed(text.substr(0, text.find('#')));
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of(" \t");
        words.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : trimmed(text.substr(end));
    }
    return words;
}

// Arrival distance of a waypoint list that does not give one, metres.
constexpr double kListArrivalDistance = 10.0;

// A goto_l*.ma behaviour file: waypoints WP1, WP2, ... in the list's
// order, each arrived at within list_when_wpt_dist; the last goes back
// to the first when num_legs_to_run is -1 (the list repeats), else ends
// the route.
Route slocum(std::string_view file, const std::vector<Line>& lines) {
    Builder b(file);
    double radius = kListArrivalDistance;
    bool loop = false;
    std::size_t list_start = 0;  // the line of <start:waypoints>, while in the list
    struct Point {
        std::size_t line;
        Place at;
    };
    std::vector<Point> points;
    for (const Line& line : lines) {
        const std::vector<std::string_view> w = ma_words(line.text);
        if (w.empty()) continue;
        if (list_start) {
            if (w.front() == "<end:waypoints>") {
                list_start = 0;
                continue;
            }
            if (w.size() != 2) b.fail(Failure::targets_bad_line, line.number);
            const auto lo = degrees_minutes(w[0], 180.0);
            if (!lo) b.fail(Failure::targets_bad_value, line.number, "lon");
            const auto la = degrees_minutes(w[1], 90.0);
            if (!la) b.fail(Failure::targets_bad_value, line.number, "lat");
            if (points.size() >= kMaxTargets)
                throw miscli::Error(Failure::capacity, std::string(file), std::to_string(kMaxTargets) + " targets");
            points.push_back({line.number, ddmm_place(*la, *lo, w[1], w[0])});
        } else if (w.front() == "<start:waypoints>") {
            list_start = line.number;
        } else if (w.size() == 3 && w[0] == "b_arg:" && w[1].starts_with("list_when_wpt_dist(")) {
            radius = b.radius(line.number, "list_when_wpt_dist", w[2]);
        } else if (w.size() == 3 && w[0] == "b_arg:" && w[1].starts_with("num_legs_to_run(")) {
            const auto legs = number_of(w[2]);
            if (!legs) b.fail(Failure::targets_bad_value, line.number, "num_legs_to_run");
            loop = *legs == -1.0;
        }
    }
    if (list_start) b.fail(Failure::targets_unclosed, list_start);
    for (std::size_t i = 0; i < points.size(); ++i)
        b.add(points[i].line, "WP" + std::to_string(i + 1), points[i].at, radius, {});
    return b.finish(loop);
}

std::vector<std::string_view> csv_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = text.find(',');
        fields.push_back(trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos) return fields;
        text.remove_prefix(comma + 1);
    }
}

// The CSV: the header, then a target per line; an empty or absent goto
// is the next line's target (the last line's: itself).
Route csv(std::string_view file, const std::vector<Line>& lines, std::size_t header) {
    Builder b(file);
    const std::size_t count = csv_fields(lines[header].text).size();
    for (std::size_t k = header + 1; k < lines.size(); ++k) {
        const Line& line = lines[k];
        if (line.text.empty()) continue;
        const auto f = csv_fields(line.text);
        if (f.size() != count) b.fail(Failure::targets_field_count, line.number, std::to_string(count));
        const auto la = decimal_degrees(f[1], 90.0);
        if (!la) b.fail(Failure::targets_bad_value, line.number, "lat");
        const auto lo = decimal_degrees(f[2], 180.0);
        if (!lo) b.fail(Failure::targets_bad_value, line.number, "lon");
        const double r = b.radius(line.number, "radius_m", f[3]);
        b.add(line.number, f[0], {*la, *lo, std::nullopt, std::nullopt}, r,
              count == 5 ? std::string(f[4]) : std::string());
    }
    return b.finish();
}

bool csv_header(std::string_view text) {
    const auto f = csv_fields(text);
    const auto is = [&](std::size_t i, std::string_view name) {
        return f[i].size() == name.size() && starts_with_lower(f[i], name);
    };
    return (f.size() == 4 || f.size() == 5) && is(0, "name") && is(1, "lat") && is(2, "lon") && is(3, "radius_m") &&
           (f.size() == 4 || is(4, "goto"));
}

// The first line that is neither blank nor a comment, which tells the
// file's kind.
std::optional<std::size_t> find_first_line(const std::vector<Line>& lines) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view t = lines[k].text;
        if (!t.empty() && t.front() != '/' && t.front() != '#') return k;
    }
    return std::nullopt;
}

}  // namespace

Route parse_targets(std::string_view name, std::string_view bytes) {
    const std::string file(name);
    if (bytes.size() > kMaxTargetsBytes) throw miscli::Error(Failure::capacity, file, "1 MB of targets");
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark some editors write
    const std::vector<Line> lines = lines_of(text);
    const auto first = find_first_line(lines);
    if (!first) throw miscli::Error(Failure::targets_empty, file);
    const std::string_view t = lines[*first].text;
    if (t.starts_with("behavior_name") || t.starts_with("<start:")) return slocum(name, lines);
    if (csv_header(t)) return csv(name, lines, *first);
    if (t.find('=') != std::string_view::npos && t.find(',') == std::string_view::npos) return seaglider(name, lines);
    throw miscli::Error(Failure::targets_unknown_format, file, std::to_string(lines[*first].number));
}

Route read_targets(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(miscli::open_input_stream(path), &std::fclose);
    if (!f) throw miscli::Error(Failure::no_file, path, std::strerror(errno));
    std::string bytes;
    char buf[65536];
    for (;;) {
        const std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
        bytes.append(buf, got);
        if (bytes.size() > kMaxTargetsBytes) break;  // refused whole below; no endless read
        if (got < sizeof buf) {
            if (std::ferror(f.get())) throw miscli::Error(Failure::unreadable, path, std::strerror(errno));
            break;
        }
    }
    return parse_targets(path, bytes);
}

void start_route_at(Route& route, const std::string& file, const std::string& name) {
    const auto at = route.find(name);
    if (!at) throw miscli::Error(Failure::targets_unknown_start, file, name);
    route.first = *at;
}

}  // namespace track
