#!/usr/bin/env python3
"""Writes the stroke-font tables of the plot library (src/qpl/font/font_tables.h
and src/qpl/font/font_tables.cpp) from the Hershey font data that Debian's
hershey-fonts-data package installs (JHF files).

    tools/gen_font_tables.py [--fonts DIR] [--out DIR]

--fonts defaults to /usr/share/hershey-fonts, --out to src/qpl of this
repository.  The output depends only on the JHF files, so running it again
must reproduce the committed sources byte for byte (a test checks this).

JHF records: columns 1-5 the Hershey glyph number (12345 in files that do
not carry the original numbers), columns 6-8 the number of coordinate
pairs, then the pairs, two characters each, coordinate = character - 'R'.
The first pair is the left and right bound of the glyph, a pair " R" lifts
the pen.  A record may be wrapped over several lines.  Hershey's y runs
downwards with the baseline at y = 9, so a point becomes
(x - left, 9 - y) and the advance width is right - left.
"""

import argparse
import os
import sys

DEFAULT_FONTS = '/usr/share/hershey-fonts'

TEXT_BIAS = (10, 11)
MARKER_BIAS = (32, 32)

# Glyph layout of a Latin set: capitals, small letters, digits, ten signs.
LATIN_ORDER = ('ABCDEFGHIJKLMNOPQRSTUVWXYZ'
               'abcdefghijklmnopqrstuvwxyz'
               '0123456789'
               '+-/=()*,.$')

GREEK_NAMES = ('Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa '
               'Lambda Mu Nu Xi Omicron Pi Rho Sigma Tau Upsilon Phi Chi '
               'Psi Omega').split()

# (first glyph, style name, file, Hershey number of Greek capital Alpha and
# small alpha or None for a set without Greek)
SETS = (
    (1, 'Simplex Roman', 'rowmans.jhf', (527, 627), 'greeks.jhf'),
    (121, 'Complex Roman', 'timesr.jhf', (2027, 2127), 'greekc.jhf'),
    (241, 'Complex Italic', 'timesi.jhf', None, None),
    (313, 'Duplex Roman', 'rowmand.jhf', None, None),
)


# Where each shared symbol comes from.  ('char', file, c): the glyph of
# character c in that file.  ('fit', source): that glyph with its ink
# centred in the table width, for symbols whose only Hershey rendering in
# the package has another advance.  ('overlay', first, second, dx, dy): the
# strokes of both glyphs, the second shifted by (dx, dy) Hershey units,
# with the bounds of the first.
def ch(fname, c):
    return ('char', fname, c)


SYMBOLS = (
    (385, 'less-than sign', 24, ch('rowmans.jhf', '<')),
    (386, 'greater-than sign', 24, ch('rowmans.jhf', '>')),
    (387, 'partial-derivative sign', 19, ch('mathlow.jhf', 'm')),
    (388, 'nabla', 20, ch('mathlow.jhf', 'n')),
    (389, 'element-of sign', 17, ('fit', ch('mathlow.jhf', 'h'))),
    (390, 'less-than-or-equal sign', 24, ch('mathlow.jhf', '&')),
    (391, 'greater-than-or-equal sign', 24, ch('mathlow.jhf', "'")),
    (392, 'proportional-to sign', 25, ch('mathlow.jhf', '^')),
    (393, 'integral sign', 24, ch('mathlow.jhf', 'p')),
    (394, 'contour-integral sign', 24,
     ('overlay', ch('mathlow.jhf', 'p'), ch('rowmans.jhf', '\x7f'), -1, 8)),
    (395, 'infinity sign', 25, ch('mathlow.jhf', '_')),
    (396, 'plus-minus sign', 24, ch('mathlow.jhf', '!')),
    (397, 'minus-plus sign', 24, ch('mathlow.jhf', '"')),
    (398, 'multiplication cross', 22, ch('mathlow.jhf', '#')),
    (399, 'division sign', 26, ch('mathlow.jhf', 'x')),
    (400, 'large capital Pi (product sign)', 34, ch('mathlow.jhf', ':')),
    (401, 'centred dot', 10, ('fit', ch('mathlow.jhf', '$'))),
    (402, 'radical sign', 22, ch('mathlow.jhf', 'b')),
    (403, 'large capital Sigma (summation sign)', 31, ch('mathlow.jhf', ';')),
    (404, 'theta, italic', 19, ('fit', ch('greeks.jhf', 'h'))),
    (405, 'left curly bracket', 14, ch('rowmans.jhf', '{')),
    (406, 'right curly bracket', 14, ch('rowmans.jhf', '}')),
    (407, 'commercial at', 27, ch('rowmans.jhf', '@')),
    (408, 'circumflex', 22, ch('timesr.jhf', '^')),
    (409, 'left square bracket', 14, ch('rowmans.jhf', '[')),
    (410, 'right square bracket', 14, ch('rowmans.jhf', ']')),
    (411, 'number sign', 21, ch('rowmans.jhf', '#')),
    (412, 'section sign', 16, ch('symbolic.jhf', 'i')),
    (413, 'dagger', 16, ch('symbolic.jhf', 'j')),
    (414, 'colon', 10, ch('rowmans.jhf', ':')),
    (415, 'semicolon', 10, ch('rowmans.jhf', ';')),
    (416, 'exclamation mark', 10, ch('rowmans.jhf', '!')),
    (417, 'question mark', 18, ch('rowmans.jhf', '?')),
    (418, 'percent sign', 24, ch('rowmans.jhf', '%')),
    (419, 'ampersand', 25, ch('timesr.jhf', '&')),
    (420, 'colon, italic', 11, ch('timesi.jhf', ':')),
    (421, 'semicolon, italic', 11, ch('timesi.jhf', ';')),
    (422, 'exclamation mark, italic', 11, ch('timesi.jhf', '!')),
    (423, 'question mark, italic', 21, ch('timesi.jhf', '?')),
    (424, 'tilde', 24, ch('rowmans.jhf', '~')),
    (425, 'left angle bracket', 14, ch('futuram.jhf', '{')),
    (426, 'right angle bracket', 14, ch('futuram.jhf', '}')),
    (427, 'vertical bar', 8, ch('rowmans.jhf', '|')),
    (428, 'double quotation mark', 16, ch('rowmans.jhf', '"')),
    (429, 'degree ring', 14, ch('rowmans.jhf', '\x7f')),
    (430, 'right arrow', 26, ch('mathlow.jhf', 'i')),
    (431, 'slashed circle', 22,
     ('overlay', ch('rowmans.jhf', 'O'), ch('rowmans.jhf', '/'), 0, 0)),
    (432, 'apostrophe', 8, ch('timesr.jhf', "'")),
)

# The markers, in marker units around the centre, y upwards: (name, points)
# with points as (pen, x, y), pen 3 move and 2 draw.
def pts(text):
    out = []
    for item in text.split():
        pen = 3 if item[0] == 'M' else 2
        x, y = item[1:].split(',')
        out.append((pen, int(x), int(y)))
    return out


_SMALL_CIRCLE = ('M-1,-4 D-3,-3 D-4,-1 D-4,1 D-3,3 D-1,4 D1,4 D3,3 D4,1 '
                 'D4,-1 D3,-3 D1,-4 D-1,-4')

MARKERS = (
    ('square', 'M0,10 D10,10 D10,-10 D-10,-10 D-10,10 D0,10'),
    ('triangle, apex up', 'M0,0 M0,10 D9,-5 D-9,-5 D0,10'),
    ('octagon', 'M0,0 M0,10 D4,10 D10,4 D10,-4 D4,-10 D-4,-10 D-10,-4 '
     'D-10,4 D-4,10 D0,10'),
    ('diamond', 'M0,10 D10,0 D0,-10 D-10,0 D0,10'),
    ('plus', 'M0,-10 D0,10 M-10,0 D10,0'),
    ('eight-armed star', 'M-10,0 D10,0 M0,-10 D0,10 M-7,-7 D7,7 M7,-7 D-7,7'),
    ('diagonal cross', 'M-7,-7 D7,7 M-7,7 D7,-7'),
    ('small square with corner spokes', 'M5,5 D5,-5 D-5,-5 D-5,5 D5,5 '
     'M-10,10 D-5,5 M-10,-10 D-5,-5 M10,-10 D5,-5 M0,0 D10,10'),
    ('upward arrow', 'M0,-10 D0,10 D10,0 D-10,0 D0,10'),
    ('hourglass', 'M-10,10 D10,10 D-10,-10 D10,-10 D-10,10'),
    ('open hourglass', 'M-10,-10 D10,10 D-10,10 D10,-10'),
    ('hexagon', 'M0,0 M0,10 D9,5 D9,-5 D0,-10 D-9,-5 D-9,5 D0,10'),
    ('Y', 'M-7,7 D0,0 D0,-10 M0,0 D7,7'),
    ('vertical bar', 'M0,-10 D0,10'),
    ('six-pointed star', 'M0,0 M0,10 D9,-5 D-9,-5 D0,10 M9,5 D0,-10 D-9,5 '
     'D9,5'),
    ('dot', 'M0,1 D-1,0 D0,-1 D1,0 D0,1'),
    ('small circle', _SMALL_CIRCLE),
    ('circle, radius 11', 'M-2,-11 D-5,-10 D-8,-8 D-10,-5 D-11,-2 D-11,2 '
     'D-10,5 D-8,8 D-5,10 D-2,11 D2,11 D5,10 D8,8 D10,5 D11,2 D11,-2 D10,-5 '
     'D8,-8 D5,-10 D2,-11 D-2,-11'),
    ('circle, radius 22', 'M-2,-22 D-7,-21 D-11,-19 D-14,-17 D-17,-14 '
     'D-19,-11 D-21,-7 D-22,-2 D-22,2 D-21,7 D-19,11 D-17,14 D-14,17 '
     'D-11,19 D-7,21 D-2,22 D2,22 D7,21 D11,19 D14,17 D17,14 D19,11 D21,7 '
     'D22,2 D22,-2 D21,-7 D19,-11 D17,-14 D14,-17 D11,-19 D7,-21 D2,-22 '
     'D-2,-22'),
    ('filled small circle', _SMALL_CIRCLE + ' M-3,-1 D-3,1 D-3,1 M-2,-2 '
     'D-2,2 M-1,-3 D-1,3 M0,-3 D0,3 M1,-3 D1,3 M2,-2 D2,2 M3,-1 D3,1'),
    ('filled small square', 'M-4,-4 D-4,4 D4,4 D4,-4 D-4,-4 M-3,-3 D-3,3 '
     'M-2,-3 D-2,3 M-1,-3 D-1,3 M0,-3 D0,3 M1,-3 D1,3 M2,-3 D2,3 M3,-3 '
     'D3,3'),
    ('small inverted triangle with inner marks', 'M0,-6 D-5,3 D5,3 D0,-6 '
     'M-3,2 D0,-3 D3,2 M0,0 D-1,2 D0,0 D1,2'),
)

# Storage slot (0-based) of markers 0..21 in the marker start table.
MARKER_SLOT = (0, 2, 1, 5, 3, 11, 4, 10, 6, 12, 7, 8, 9, 13, 14, 15, 16, 17,
               18, 19, 20, 21)

ACKNOWLEDGEMENT = """\
The Hershey Fonts were originally created by Dr. A. V. Hershey while
working at the U. S. National Bureau of Standards.
The format of the Font data in this distribution was originally created by
James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821
(mit-eddie!ci-dandelion!hurt)."""


class FontError(Exception):
    pass


class Glyph:
    """One Hershey glyph: bounds and strokes in Hershey coordinates."""

    def __init__(self, number, left, right, strokes):
        self.number = number
        self.left = left
        self.right = right
        self.strokes = strokes  # list of lists of (x, y)

    def converted(self):
        """(width, [(pen, x, y)]) in font units, y upwards."""
        points = []
        for stroke in self.strokes:
            for k, (x, y) in enumerate(stroke):
                points.append((3 if k == 0 else 2, x - self.left, 9 - y))
        return self.right - self.left, points


def read_jhf(path):
    """All records of a JHF file, in file order, as Glyphs."""
    try:
        with open(path, 'rb') as f:
            lines = f.read().decode('ascii').split('\n')
    except OSError as e:
        raise FontError('cannot read %s: %s' % (path, e.strerror))
    except UnicodeDecodeError:
        raise FontError('%s: not an ASCII JHF file' % path)
    glyphs = []
    i = 0
    while i < len(lines):
        line = lines[i].rstrip('\r')
        i += 1
        if not line.strip():
            continue
        try:
            number = int(line[0:5])
            npairs = int(line[5:8])
        except ValueError:
            raise FontError('%s:%d: bad record header' % (path, i))
        body = line[8:]
        while len(body) < 2 * npairs and i < len(lines):
            body += lines[i].rstrip('\r')
            i += 1
        if npairs < 1 or len(body) < 2 * npairs:
            raise FontError('%s:%d: record %d is cut short' % (path, i, number))
        pairs = [(body[2 * k], body[2 * k + 1]) for k in range(npairs)]
        left = ord(pairs[0][0]) - ord('R')
        right = ord(pairs[0][1]) - ord('R')
        strokes = []
        current = []
        for a, b in pairs[1:]:
            if (a, b) == (' ', 'R'):
                if current:
                    strokes.append(current)
                current = []
            else:
                current.append((ord(a) - ord('R'), ord(b) - ord('R')))
        if current:
            strokes.append(current)
        glyphs.append(Glyph(number, left, right, strokes))
    return glyphs


class Fonts:
    def __init__(self, directory):
        self.directory = directory
        self.files = {}

    def file(self, name):
        if name not in self.files:
            glyphs = read_jhf(os.path.join(self.directory, name))
            if len(glyphs) < 95:
                raise FontError('%s: %d records, expected one per character '
                                '32..126' % (name, len(glyphs)))
            self.files[name] = glyphs
        return self.files[name]

    def by_char(self, name, c):
        return self.file(name)[ord(c) - 32]

    def by_number(self, name, number):
        for g in self.file(name):
            if g.number == number:
                return g
        raise FontError('%s: no glyph %d' % (name, number))


def describe_char(fname, c, glyph):
    what = 'character %d' % ord(c) if not ' ' < c < '\x7f' else "'%s'" % c
    number = '' if glyph.number == 12345 else ' (Hershey %d)' % glyph.number
    return '%s %s%s' % (fname, what, number)


def symbol_glyph(fonts, source, width):
    """(Glyph with the table width, description of the choice)."""
    kind = source[0]
    if kind == 'char':
        g = fonts.by_char(source[1], source[2])
        return g, describe_char(source[1], source[2], g)
    if kind == 'fit':
        g, text = symbol_glyph(fonts, source[1], None)
        xs = [x for s in g.strokes for x, _ in s]
        lo, hi = min(xs), max(xs)
        left = lo - (width - (hi - lo)) // 2
        fitted = Glyph(g.number, left, left + width, g.strokes)
        return fitted, '%s, advance %d there, ink centred in %d' % (
            text, g.right - g.left, width)
    if kind == 'overlay':
        a, text_a = symbol_glyph(fonts, source[1], None)
        b, text_b = symbol_glyph(fonts, source[2], None)
        dx, dy = source[3], source[4]
        moved = [[(x + dx, y + dy) for x, y in s] for s in b.strokes]
        shift = '' if (dx, dy) == (0, 0) else ' moved by (%d, %d)' % (dx, dy)
        return (Glyph(a.number, a.left, a.right, a.strokes + moved),
                '%s with %s%s drawn over it' % (text_a, text_b, shift))
    raise FontError('unknown source kind %r' % kind)


def build_glyphs(fonts):
    """List of 432 (number, description, width, points)."""
    table = {}
    for first, style, fname, greek, greek_file in SETS:
        for k, c in enumerate(LATIN_ORDER):
            g = fonts.by_char(fname, c)
            table[first + k] = ('%s %s' % (style, describe_char(fname, c, g)),
                                g)
        if greek:
            for case, base, offset in (('capital', greek[0], 72),
                                       ('small', greek[1], 96)):
                for k, name in enumerate(GREEK_NAMES):
                    g = fonts.by_number(greek_file, base + k)
                    label = name if case == 'capital' else name.lower()
                    table[first - 1 + offset + 1 + k] = (
                        '%s Greek %s %s (Hershey %d)' % (
                            style.split()[0], label, greek_file, base + k), g)
    for number, name, width, source in SYMBOLS:
        g, text = symbol_glyph(fonts, source, width)
        if g.right - g.left != width:
            raise FontError('glyph %d (%s): %s has advance %d, the table '
                            'needs %d' % (number, name, text,
                                          g.right - g.left, width))
        table[number] = ('%s: %s' % (name, text), g)
    out = []
    for number in range(1, 433):
        if number not in table:
            raise FontError('glyph %d has no source' % number)
        text, g = table[number]
        width, points = g.converted()
        if not points:
            raise FontError('glyph %d (%s) has no points' % (number, text))
        out.append((number, text, width, points))
    return out


def pack_points(points, bias):
    """Packed words of one point list, with its terminating zero point."""
    codes = []
    for pen, x, y in points:
        bx, by = x + bias[0], y + bias[1]
        if not (0 <= bx <= 63 and 0 <= by <= 63):
            raise FontError('point (%d, %d) does not fit the packing' % (x, y))
        codes.append(pen * 4096 + bx * 64 + by)
    codes.append(0)
    if len(codes) % 2:
        codes.append(0)
    return [codes[k] * 32768 + codes[k + 1] for k in range(0, len(codes), 2)]


def number_lines(values, fmt, per_line, indent='        '):
    lines = []
    for k in range(0, len(values), per_line):
        lines.append(indent + ', '.join(fmt % v for v in values[k:k + per_line])
                     + ',')
    return lines


def generate(fonts):
    glyphs = build_glyphs(fonts)
    strokes, starts, glyph_blocks = [], [], []
    for number, text, width, points in glyphs:
        words = pack_points(points, TEXT_BIAS)
        starts.append(len(strokes) + 1)
        glyph_blocks.append(('%d %s' % (number, text), words))
        strokes.extend(words)
    mstrokes, mstart_by_marker, marker_blocks = [], {}, []
    slots = sorted(range(len(MARKERS)), key=lambda n: MARKER_SLOT[n])
    for n in slots:
        name, text = MARKERS[n]
        words = pack_points(pts(text), MARKER_BIAS)
        mstart_by_marker[n] = len(mstrokes) + 1
        marker_blocks.append(('marker %d, %s' % (n, name), words))
        mstrokes.extend(words)
    mstart = [mstart_by_marker[n] for n in slots]

    header = HEADER_TEMPLATE.format(nglyphs=len(glyphs), nwords=len(strokes),
                                    nmarkers=len(MARKERS),
                                    nmwords=len(mstrokes))
    body = []
    body.append(SOURCE_PROLOGUE.format(
        ack='\n'.join('// ' + line for line in ACKNOWLEDGEMENT.split('\n'))))
    body.append('const Ialph ialph = {')
    body.append('    // Advance widths of glyphs 1..432, font units.')
    body.append('    .width = {{')
    body.extend(number_lines(['%d.0f' % w for _, _, w, _ in glyphs], '%s', 10))
    body.append('    }},')
    body.append('    // Packed points of the text glyphs, bias (10, 11).')
    body.append('    .strokes = {{')
    for label, words in glyph_blocks:
        body.append('        // %s' % label)
        body.extend(number_lines(words, '%d', 6))
    body.append('    }},')
    body.append('    // 1-based index of the first word of glyphs 1..432.')
    body.append('    .start = {{')
    body.extend(number_lines(starts, '%d', 12))
    body.append('    }},')
    body.append('    // Packed points of the markers, bias (32, 32), in slot '
                'order.')
    body.append('    .mstrokes = {{')
    for label, words in marker_blocks:
        body.append('        // %s' % label)
        body.extend(number_lines(words, '%d', 6))
    body.append('    }},')
    body.append('    // 1-based index of the first word of marker slots '
                '1..22.')
    body.append('    .mstart = {{')
    body.extend(number_lines(mstart, '%d', 12))
    body.append('    }},')
    body.append('};')
    body.append('')
    body.append('// Slot (0-based) of markers 0..21 in the marker start '
                'table.')
    body.append('const std::array<int, kMarkerCount> marker_slot = {{')
    body.extend(number_lines(list(MARKER_SLOT), '%d', 12, '    '))
    body.append('}};')
    body.append('')
    body.append('}  // namespace qpl')
    return header, '\n'.join(body) + '\n'


HEADER_TEMPLATE = """\
// Stroke-font tables: widths and packed points of the 432 text glyphs and
// the 22 centred markers. Generated by tools/gen_font_tables.py; do not edit.
#pragma once

#include <array>
#include <cstdint>

namespace qpl {{

inline constexpr int kGlyphCount = {nglyphs};
inline constexpr int kStrokeWords = {nwords};
inline constexpr int kMarkerCount = {nmarkers};
inline constexpr int kMarkerWords = {nmwords};

// Shared state block of constant font data, set once at load time.
// A stroke word holds two points, the first in bits 15-29, the second in
// bits 0-14; a point is pen code (bits 12-14), x + bias (bits 6-11),
// y + bias (bits 0-5). A point list ends at the first point with pen code 0.
struct Ialph {{
    std::array<float, kGlyphCount> width;
    std::array<std::int32_t, kStrokeWords> strokes;
    std::array<int, kGlyphCount> start;
    std::array<std::int32_t, kMarkerWords> mstrokes;
    std::array<int, kMarkerCount> mstart;
}};
extern const Ialph ialph;

extern const std::array<int, kMarkerCount> marker_slot;

}}  // namespace qpl
"""

SOURCE_PROLOGUE = """\
// Stroke-font tables. Generated by tools/gen_font_tables.py; do not edit.
//
// Text glyphs 1..432 come from the Hershey font data as installed by
// Debian's hershey-fonts-data package (JHF files): 1-120 Simplex Roman
// (rowmans.jhf) with Simplex Greek (greeks.jhf), 121-240 Complex Roman
// (timesr.jhf) with Complex Greek (greekc.jhf), 241-312 Complex Italic
// (timesi.jhf), 313-384 Duplex Roman (rowmand.jhf), 385-432 shared symbols
// (the source of each is named above its words). A Hershey point (x, y)
// with glyph bounds (left, right) becomes (x - left, 9 - y); the advance
// width is right - left. The markers are the library's own.
//
// Packing: see Ialph in font_tables.h. Text glyph points carry the bias
// (10, 11), marker points (32, 32). Each glyph's words start at its start
// table entry; an odd point count leaves the last low half zero, an even
// one is followed by a zero word.
//
{ack}
#include "qpl/font/font_tables.h"

namespace qpl {{
"""


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--fonts', default=DEFAULT_FONTS,
                        help='directory of the JHF files')
    parser.add_argument('--out', default=os.path.join(here, '..', 'src', 'qpl', 'font'),
                        help='directory for font_tables.h and .cpp')
    args = parser.parse_args(argv)
    try:
        header, source = generate(Fonts(args.fonts))
    except FontError as e:
        print('gen_font_tables: %s' % e, file=sys.stderr)
        return 1
    for name, text in (('font_tables.h', header), ('font_tables.cpp', source)):
        with open(os.path.join(args.out, name), 'w', newline='\n') as f:
            f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
