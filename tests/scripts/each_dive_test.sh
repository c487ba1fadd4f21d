#!/bin/sh
# Every dive's files in one run (--each-dive): for each dive D of a range
# F..L, byte for byte the files of a run of --dives F,D, for a table of
# ranges (one dive, a sub-range, the whole mission, a range past the
# file's end, a range whose first dive is missing) over a science file and
# a Seaglider netCDF folder, in every format, all of a range's dives or
# those of --write-dives; a name without a dive written once for the whole
# range; --extent mission lines the
# pictures up; the progress line shows on a terminal only; an interrupt
# leaves every finished dive's files complete and no temporary file.
# Usage: each_dive_test.sh <track-binary> <source-dir>
set -u

TEST_NAME=each_dive
. "$(dirname "$0")/harness.sh"

need_tools ncgen script dwebp

cd "$WORK" || exit 1
cp "$SRC/data/sample.SCI" S.SCI
cp "$SRC/data/sample.bathy" B.bathy
# The Seaglider mission: dives 1, 2, 4 and 5 (no file for dive 3).
mkdir G
for cdl in "$SRC"/tests/fixtures/glider/seaglider/*.cdl; do
    ncgen -k nc4 -o "G/$(basename "$cdl" .cdl).nc" "$cdl" || fail "ncgen $cdl"
done

ALL="png webp svg pdf eps kml geojson csv html"
# -o options for the formats in folder $1, names that carry the dive.
outputs() {
    folder=$1
    shift
    for ext in "$@"; do printf ' -o %s/dv%%04d.%s' "$folder" "$ext"; done
}

# name | mission | range (--dives F,L; "-" for the whole mission) | last
# dive of the file | extra options | formats
while IFS='|' read -r name mission range filelast extra formats; do
    [ -n "$name" ] || continue
    rm -rf one sep
    mkdir one sep
    dives=""
    [ "$range" = - ] || dives="--dives $range"
    first=${range%,*}
    last=${range#*,}
    [ "$range" = - ] && first=1 && last=$filelast
    [ "$last" -gt "$filelast" ] && last=$filelast
    # --write-dives W1,W2: only those dives' files, each as in the run of
    # every dive of the range.
    from=$first
    to=$last
    written=$(echo "$extra" | sed -n 's/.*--write-dives \([0-9]*\),\([0-9]*\).*/\1 \2/p')
    if [ -n "$written" ]; then
        from=${written% *}
        to=${written#* }
        [ "$to" -gt "$last" ] && to=$last
    fi
    # shellcheck disable=SC2086
    "$TRACK" -q --each-dive $dives $extra $(outputs one $formats) $mission B.bathy >out 2>&1
    rc_each=$?
    # --jobs is the archive run's only.
    sep_extra=$(echo "$extra" | sed -e 's/--jobs [0-9]*//' -e 's/--write-dives [0-9,]*//')
    refused=0
    d=$from
    while [ "$d" -le "$to" ]; do
        # shellcheck disable=SC2086
        "$TRACK" -q --dives "$first,$d" $sep_extra $(outputs sep $formats) $mission B.bathy >sep_out 2>&1 ||
            refused=$((refused + 1))
        d=$((d + 1))
    done
    want_rc=0
    [ "$refused" -gt 0 ] && want_rc=1
    check "$name: status $rc_each, $refused separate runs refused: $(cat out)" [ "$rc_each" = "$want_rc" ]
    made=$(ls sep | wc -l)
    check "$name: the separate runs wrote nothing" [ "$made" -gt 0 ]
    check "$name: $(ls one | wc -l) files, not the separate runs' $made" [ "$(ls one | wc -l)" = "$made" ]
    differ=""
    for f in sep/*; do cmp -s "$f" "one/${f#sep/}" || differ="$differ ${f#sep/}"; done
    check "$name: files differ from the separate runs':$differ" [ -z "$differ" ]
    left=$(ls -A one | grep '^\.' || true)
    check "$name: temporary files left: $left" [ -z "$left" ]
    # A dive whose range has nothing to draw is said as its own run says it.
    [ "$refused" = 0 ] || check "$name: the refused dive is not said: $(cat out)" grep -q "^track: No position in dives" out
done <<EOF
one dive|S.SCI|40,40|150||$ALL
sub-range|S.SCI|10,25|150||$ALL
whole mission|S.SCI|-|150||png csv
past the end|S.SCI|147,99999|150||webp kml
one worker, page, smoothed|S.SCI|60,70|150|--jobs 1 --fit page --smooth 2|png pdf html
targets, annotated|S.SCI|20,26|150|--targets $SRC/data/sample.targets --annotate|png kml html csv
part of an archive|S.SCI|140,150|150|--write-dives 147,150|png webp html csv
part past the end|S.SCI|-|150|--write-dives 149,99999 --jobs 1|png kml
part of the mission's extent|G|-|5|--write-dives 4,5 --extent mission|png pdf geojson
glider folder|G|-|5||$ALL
missing first dive|G|3,5|5||png geojson
whole extent|G|-|5|--extent mission|$ALL
EOF

# --- A name without a dive beside --each-dive: that file once, as the
# run of the whole range writes it, with every dive's files (of all of
# the range, or of --write-dives only).
for written in "" "--write-dives 24,25"; do
    rm -rf one sep
    mkdir one sep
    # shellcheck disable=SC2086
    "$TRACK" -q --each-dive --dives 10,25 $written -o one/d%d.png -o one/all.csv -o one/all.kml -o one/all.html \
        S.SCI B.bathy || fail "whole range $written: run failed"
    "$TRACK" -q --dives 10,25 -o sep/all.csv -o sep/all.kml -o sep/all.html S.SCI B.bathy
    for f in all.csv all.kml all.html; do
        check "whole range $written: $f differs from the run of 10,25" cmp -s "sep/$f" "one/$f"
    done
    want=16
    [ -n "$written" ] && want=2
    check "whole range $written: $(ls one | grep -c png) pictures, not $want" [ "$(ls one | grep -c png)" = "$want" ]
done

# --- --extent mission: every picture of a sub-range on the one frame of
# the whole range; without it the frames follow the dives.
frames() { grep -ho 'data-frame="[^"]*"' "$1"/*.html | sort -u | wc -l; }
rm -rf fixed own
mkdir fixed own
"$TRACK" -q --each-dive --extent mission --dives 10,25 -o fixed/d%d.html -o fixed/d%d.pdf S.SCI B.bathy ||
    fail "extent: run failed"
"$TRACK" -q --each-dive --dives 10,25 -o own/d%d.html S.SCI B.bathy || fail "extent: own run failed"
check "extent mission: $(frames fixed) frames, not one" [ "$(frames fixed)" = 1 ]
check "extent dives: $(frames own) frames for 16 maps" [ "$(frames own)" -gt 1 ]
# The frame of the whole range: that of the last picture, drawn alone.
"$TRACK" -q --dives 10,25 -o alone.html S.SCI B.bathy
check "extent mission: the frame is not the whole range's" \
    [ "$(grep -ho 'data-frame="[^"]*"' fixed/d10.html)" = "$(grep -ho 'data-frame="[^"]*"' alone.html)" ]
# Alone, the extent is every dive of the file: a frame of the archive of
# the whole mission drawn again by itself.
"$TRACK" -q --each-dive --extent mission --dives 1,150 -o fixed/w%d.png S.SCI B.bathy
"$TRACK" -q --extent mission --dives 1,30 -o again%d.png S.SCI B.bathy
check "extent mission alone: not frame 30 of the archive" cmp -s again30.png fixed/w30.png

# --- Progress: on a terminal one line redrawn in place that reaches the
# total, and the closing line; nothing in a file, nothing when quiet.
rm -rf p
mkdir p
script -qfec "'$TRACK' --each-dive --jobs 1 -o p/d%d.webp S.SCI B.bathy" /dev/null >tty.txt 2>&1
tr '\r' '\n' <tty.txt >lines.txt
check "progress: no line reaches 150 of 150: $(tail -c 300 tty.txt)" grep -q "150 of 150 dives" lines.txt
check "progress: no count below the total" grep -q "^track: [0-9]* of 150 dives, [0-9.]* dives/s" lines.txt
check "progress: no closing line" grep -q "^track: 150 files written for 150 dives in [0-9.]* s" lines.txt
script -qfec "'$TRACK' -q --each-dive --jobs 1 -o p/d%d.webp S.SCI B.bathy" /dev/null >quiet.txt 2>&1
check "progress: shown under --quiet: $(cat quiet.txt)" [ ! -s quiet.txt ]
"$TRACK" --each-dive -o p/d%d.webp S.SCI B.bathy >file.txt 2>&1
check "progress: written to a file" sh -c '! grep -q "dives" file.txt'

# --- An interrupt midway: the dives written are complete (each the
# separate run's), none half written, no temporary file, status 130.
rm -rf i
mkdir i
set -m 2>/dev/null  # the background run takes interrupts
"$TRACK" -q --each-dive --jobs 2 -o i/d%03d.webp -o i/d%03d.csv S.SCI B.bathy &
pid=$!
tries=0
while [ "$(ls i | wc -l)" -lt 20 ] && [ $tries -lt 400 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
kill -INT $pid
wait $pid
rc=$?
set +m 2>/dev/null
check "interrupt: status $rc" [ "$rc" = 130 ]
n=$(ls i | grep -c webp)
check "interrupt: $n pictures, not 10 to 149" sh -c '[ "$1" -ge 10 ] && [ "$1" -lt 150 ]' - "$n"
check "interrupt: $(ls i | grep -c csv) tables for $n pictures" [ "$(ls i | grep -c csv)" = "$n" ]
left=$(ls -A i | grep '^\.' || true)
check "interrupt: temporary files left: $left" [ -z "$left" ]
for f in i/*.webp; do
    d=$(basename "$f" .webp)
    d=${d#d}
    "$TRACK" -q --dives "1,$d" -o "alone.webp" S.SCI B.bathy
    cmp -s "$f" alone.webp || fail "interrupt: $f is not the run of dives 1 to $d"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
