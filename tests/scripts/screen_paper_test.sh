#!/bin/sh
# The window and the paper show the same picture: the sample map is drawn
# in a real window under our own Xvfb and screenshotted, the hard copy of
# the same run is rendered by Ghostscript, turned the way the screen turns
# a portrait page (a quarter turn clockwise) and scaled onto the window,
# and the two are compared after a small blur.
# Usage: screen_paper_test.sh <track-binary> <source-dir>
set -u

TRACK=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SRC=$(cd "$2" && pwd)
WORK=$(mktemp -d /tmp/screen_paper.XXXXXX)
. "$SRC/tests/scripts/xsession.sh"
die() {
    echo "FAIL: $*"
    echo "0 passed, 1 failed"
    exit 1
}

need_tools Xvfb xdotool import convert compare identify gs timeout
start_xvfb

cp "$SRC/data/sample.SCI" "$SRC/data/sample.bathy" "$WORK/"
printf 'sample.SCI\nsample.bathy\n1 150\n2.0\n0\n5\n' >"$WORK/input"
(cd "$WORK" && exec "$TRACK" <input >out 2>err) &
TPID=$!

win=""
i=0
while [ -z "$win" ] && [ $i -lt 300 ]; do
    win=$(xdotool search --onlyvisible --name '^QPL Graphics$' 2>/dev/null | head -n 1)
    sleep 0.1
    i=$((i + 1))
done
[ -n "$win" ] || die "no window appeared: $(cat "$WORK/out" "$WORK/err")"
sleep 0.5
timeout 20 import -window "$win" "$WORK/screen.png" || die "no screenshot"
xdotool windowfocus --sync "$win" key h
i=0
while kill -0 "$TPID" 2>/dev/null && [ $i -lt 300 ]; do
    sleep 0.1
    i=$((i + 1))
done
wait "$TPID"
st=$?
TPID=""
[ "$st" = 0 ] && [ -f "$WORK/OUT01.EPS" ] || die "no hard copy (exit $st): $(cat "$WORK/out")"

# The paper exactly: 8 by 10 inches.
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r128 -dDEVICEWIDTHPOINTS=576 \
    -dDEVICEHEIGHTPOINTS=720 -dFIXEDMEDIA -sOutputFile="$WORK/paper.png" "$WORK/OUT01.EPS" ||
    die "Ghostscript cannot render the hard copy"

size=$(identify -format '%wx%h' "$WORK/screen.png")
w=${size%x*}
h=${size#*x}
# The prompt strip (the top 2 per cent and its text) exists only on screen.
strip=$((h * 3 / 100))
prep() {  # in, out, extra convert options before the mask
    in=$1
    out=$2
    shift 2
    convert "$in" "$@" -resize "${w}x${h}!" -fill white -draw "rectangle 0,0 $((w - 1)),$strip" \
        -blur 0x2 "$out"
}
prep "$WORK/screen.png" "$WORK/a.png"
prep "$WORK/paper.png" "$WORK/b.png" -rotate 90
prep "$WORK/paper.png" "$WORK/wrong.png" -rotate -90

differing() {  # share of pixels, in per mille, whose colours differ by more than 20 per cent
    n=$(compare -metric AE -fuzz 20% "$1" "$2" null: 2>&1)
    echo $((n * 1000 / (w * h)))
}
same=$(differing "$WORK/a.png" "$WORK/b.png")
turned=$(differing "$WORK/a.png" "$WORK/wrong.png")
echo "differing pixels: $same per mille (the paper turned the wrong way: $turned per mille)"
# Lines are anti-aliased on screen and a few pixels of width differ after
# scaling: on the sample map this comes to about 1.5 per mille. The same map
# without its arrows and labels differs by about 14 per mille, and one turned
# the wrong way by about 600: 5 per mille lies between.
if [ "$same" -le 5 ] && [ "$turned" -gt 100 ]; then
    echo "1 passed, 0 failed"
else
    echo "FAIL: screen and paper differ"
    echo "0 passed, 1 failed"
    exit 1
fi
