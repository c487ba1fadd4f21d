/*
 * Puts what is unusual about a dive's row into words. Absence, impossible times, a bad current and
 * the current's kind are judged separately from the row's fields, flag_phrases collects the
 * phrases in a fixed order, and flag_wording joins them. An unremarkable row gives an empty list
 * and so an empty string.
 */
#include "track/report/flag_wording.h"

#include <string_view>

#include "miscli/number_text.h"

namespace track {

bool dive_absent(const DiveRow& row) {
    return !row.start_time && !row.end_time && !row.start_day && !row.end_day && !row.start_lat &&
           !row.start_lon && !row.end_lat && !row.end_lon;
}

bool current_bad(const DiveRow& row) {
    // A row starts with kFlagMissing, so without the last test a dive with no record would also be
    // reported as having a bad current.
    return row.flag != kFlagUsable && row.current == CurrentKind::none && !dive_absent(row);
}

std::string times_phrase(const DiveRow& row) {
    const std::optional<DiveSpan> s = dive_span(row);
    if (!s || !times_impossible(row)) return {};
    if (s->end < s->start) return "times impossible: ends before it starts";
    // The span is in seconds whether it came from times or days: 216000 s reads "2.5 days".
    return "times impossible: lasts " + miscli::fixed_text((s->end - s->start) / 86400.0, 1) + " days";
}

std::vector<std::string> flag_phrases(const DiveRow& row) {
    std::vector<std::string> out;
    if (dive_absent(row)) out.emplace_back("no record of this dive");
    if (std::string times = times_phrase(row); !times.empty()) out.push_back(std::move(times));
    if (current_bad(row)) out.push_back("bad (flag " + std::to_string(row.flag) + "), not used");
    if (row.current == CurrentKind::filled) out.emplace_back("filled: no value for this dive");
    if (row.current == CurrentKind::smoothed) out.emplace_back("smoothed");
    return out;
}

std::string flag_wording(const DiveRow& row) {
    std::string out;
    for (const std::string& phrase : flag_phrases(row)) {
        if (!out.empty()) out += "; ";
        out += phrase;
    }
    return out;
}

}  // namespace track
