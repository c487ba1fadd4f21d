// Texts written for other programs (KML, GeoJSON, CSV, the web page) as
// valid UTF-8, whatever bytes they came from: a mission's name is a file's
// or folder's name, and a name may hold any byte. One rule for every
// writer: each ill-formed sequence becomes one U+FFFD per maximal subpart,
// as the Unicode standard's substitution practice counts them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace miscli {

// The UTF-8 sequence at the start of s (not empty): its length and
// whether it is a well-formed character. An ill-formed one is its maximal
// subpart: the bytes that begin a well-formed sequence, at least one.
struct Utf8Sequence {
    std::size_t length;
    bool well_formed;
};
Utf8Sequence next_utf8_sequence(std::string_view s);

// text with every ill-formed UTF-8 sequence replaced by U+FFFD: a stray
// continuation byte, a byte that never starts a character (C0, C1,
// F5..FF), an overlong form, a surrogate (D800..DFFF), a value beyond
// U+10FFFF, a sequence cut short. Each maximal subpart (the longest start
// of a well-formed sequence, or else one byte) is one U+FFFD: "\xE2\x82"
// followed by "A" gives U+FFFD A; "\xC0\xBC" gives two. Valid UTF-8 comes
// back unchanged.
std::string valid_utf8(std::string_view text);

// valid_utf8, and each character XML 1.0 does not allow in a document
// (a control character other than tab, line feed and carriage return;
// U+FFFE and U+FFFF) also U+FFFD: text that an XML or HTML file can hold
// as it is (its markup characters still to be escaped).
std::string xml_text(std::string_view text);

// Whether text holds a character that is obeyed rather than shown, or
// that moves or reorders what follows it: a C0 control (tab included),
// DEL, a C1 control (U+0080..U+009F), a bidirectional control (U+061C,
// U+200E, U+200F, U+202A..U+202E, U+2066..U+2069), a line or paragraph
// separator (U+2028, U+2029), or an ill-formed sequence (a raw C1 byte
// among them). A name that holds none prints as it reads, on a terminal,
// in a table or in a page.
bool holds_control(std::string_view text);

}  // namespace miscli
