#!/bin/sh
# Inputs that never end a line (a device such as /dev/zero, a pipe that
# never writes a line end) as the science file, the bathymetry file or the
# console: each run must end with its reader's error line and status 1
# instead of scanning forever.
# Usage: endless_input_test.sh <track-binary> <source-dir>
set -u

TRACK=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SRC=$(cd "$2" && pwd)
WORK=$(mktemp -d /tmp/endless.XXXXXX)
FEEDERS=""
cleanup() {
    for p in $FEEDERS; do kill "$p" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
PASSES=0
FAILS=0
cp "$SRC/data/sample.SCI" "$SRC/data/sample.bathy" "$WORK/"
cd "$WORK" || exit 1

# A pipe at $1 that gets the text $2 and then "1 " forever, without a line end.
feed() {
    rm -f "$1"
    mkfifo "$1"
    (printf '%b' "$2"; yes '1 ' | tr -d '\n') >"$1" 2>/dev/null &
    FEEDERS="$FEEDERS $!"
}

# $1: what, $2: expected line (a prefix of it), then the command line.
expect() {
    what=$1
    line=$2
    shift 2
    timeout 20 "$@" >out 2>err </dev/null
    st=$?
    # The dialogue says it on its console, a command line on standard error.
    cat out err >said
    if [ $st = 1 ] && grep -qF -- "$line" said && [ "$(grep -c 'Input error\|Failed to read' said)" = 1 ]; then
        PASSES=$((PASSES + 1))
        echo "ok: $what"
    else
        FAILS=$((FAILS + 1))
        echo "FAIL: $what: exit $st (124 = still running after 20 s)"
        tail -n 3 out err
    fi
}

long="a line longer than 1048576 characters while reading"
expect "science file /dev/zero" "Failed to read first line of /dev/zero" \
    "$TRACK" -o map.eps /dev/zero sample.bathy
expect "bathymetry file /dev/zero" "Input error in /dev/zero: $long the title line" \
    "$TRACK" -o map.eps sample.SCI /dev/zero
feed sci.pipe ""
expect "science file: a pipe without line ends" "Failed to read first line of sci.pipe" \
    "$TRACK" -o map.eps sci.pipe sample.bathy
feed bathy.pipe ""
expect "bathymetry file: a pipe without line ends" "Input error in bathy.pipe: $long the title line" \
    "$TRACK" -o map.eps sample.SCI bathy.pipe
feed row.pipe "A grid that never ends its longitudes\n2 2 0\n"
expect "bathymetry file: a list that never ends its line" "Input error in row.pipe: $long the rest of a line" \
    "$TRACK" -o map.eps sample.SCI row.pipe
feed console.pipe ""
expect "console: an answer that never ends its line" "Input error: $long the science file name" \
    sh -c "exec '$TRACK' <console.pipe"
feed answers.pipe "sample.SCI\nsample.bathy\n"
expect "console: numbers that never end their line" "Input error: $long the rest of a line" \
    sh -c "exec '$TRACK' <answers.pipe"
if ls OUT*.EPS map.eps >/dev/null 2>&1; then
    FAILS=$((FAILS + 1))
    echo "FAIL: a map was written"
fi

echo "$PASSES passed, $FAILS failed"
[ "$FAILS" -eq 0 ]
