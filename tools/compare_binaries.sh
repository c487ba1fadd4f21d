#!/bin/sh
# Byte-identity of two builds of track: every output format of every
# mission fixture, with the options that change what is drawn or written,
# run by both binaries; the dialogue's console lines and hard copies too.
# Prints each case that differs and ends 1 if any does.
#   tools/compare_binaries.sh OLD_TRACK NEW_TRACK [GLIDER_FOLDERS]
# GLIDER_FOLDERS: a folder of the sample's glider netCDF folders (the
# tests' fixture build/tests/glider_sample), to include them.
set -u
old=$(realpath "$1"); new=$(realpath "$2"); gliders=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT; [ -n "${KEEP:-}" ] && echo "work: $work"
differ=0; cases=0
bathy="$root/data/sample.bathy"

# run NAME ARGS...: both binaries in folders of their own, every file and
# both streams compared.
run() {
    name=$1; shift
    for side in old new; do
        mkdir -p "$work/$side/$name"
        bin=$old; [ "$side" = new ] && bin=$new
        (cd "$work/$side/$name" && env -u DISPLAY -u WAYLAND_DISPLAY "$bin" "$@" >stdout 2>stderr </dev/null; echo "$?" >status)
    done
    cases=$((cases + 1))
    if ! diff -r "$work/old/$name" "$work/new/$name" >/dev/null; then
        echo "differs: $name: $*"; differ=1
    fi
}

outs="-o m.eps -o m.pdf -o m.svg -o m.png -o m.webp -o m.kml -o m.geojson -o m.csv -o m.html"
sci="$root/data/sample.SCI"
for opts in "" "--dives 1,40" "--dives 20,150 --smooth 3" "--year 2025 --annotate" \
            "--targets $root/data/sample.targets --year 2025" "--targets $root/data/sample.targets --target SEAMOUNT --annotate" \
            "--extent mission --dives 1,60" "--orientation landscape --skip 2 --label-every 3 --scale 4" \
            "--fit page --size 600" "--dives 1,99999"; do
    # shellcheck disable=SC2086
    run "sample$(echo "$opts" | tr -c 'a-zA-Z0-9' _)" $opts $outs "$sci" "$bathy"
done
for f in "$root"/tests/fixtures/sci/*.SCI; do
    # shellcheck disable=SC2086
    run "fixture_$(basename "$f")" --year 2024 $outs "$f" "$bathy"
done
for f in "$root"/tests/fixtures/nc/*.cdl; do
    ncgen -k nc4 -o "$work/$(basename "$f" .cdl).nc" "$f" 2>/dev/null || continue
    # shellcheck disable=SC2086
    run "grid_$(basename "$f")" $outs "$sci" "$work/$(basename "$f" .cdl).nc"
done
if [ -n "$gliders" ]; then
    for g in "$gliders"/*/; do
        # shellcheck disable=SC2086
        run "glider_$(basename "$g")" $outs "$g" "$bathy"
    done
fi
# Faults: a refused range, a missing file, a bad targets name.
run fault_range --dives 200,300 -o m.png "$sci" "$bathy"
run fault_nofile -o m.png "$root/none.SCI" "$bathy"
run fault_target --targets "$root/data/sample.targets" --target NOPE -o m.png "$sci" "$bathy"
run stdout_png -o - --format png "$sci" "$bathy"
# Every dive's files, on one map and on their own.
run each_dive --each-dive --dives 1,12 --jobs 2 -o 'd%03d.png' -o 'd%03d.csv' -o 'd%03d.svg' "$sci" "$bathy"
run each_dive_mission --each-dive --extent mission --smooth 2 --dives 5,14 --annotate --year 2025 \
    --targets "$root/data/sample.targets" -o 'd%03d.webp' -o 'd%03d.html' -o 'd%03d.kml' "$sci" "$bathy"
# The dialogue: its lines and its hard copy, with a restart.
for ans in "$root/data/sample.answers" "$root"/tests/fixtures/golden/*/answers; do
    d=$(dirname "$ans"); n=dialogue_$(basename "$d")
    for side in old new; do
        mkdir -p "$work/$side/$n"; cp -r "$d"/. "$work/$side/$n/"
        [ "$d" = "$root/data" ] && mkdir -p "$work/$side/$n/data" && cp "$root"/data/sample.* "$work/$side/$n/data/"
        bin=$old; [ "$side" = new ] && bin=$new
        (cd "$work/$side/$n" && env -u DISPLAY -u WAYLAND_DISPLAY "$bin" <"$ans" >stdout 2>stderr; echo "$?" >status)
    done
    cases=$((cases + 1))
    diff -r "$work/old/$n" "$work/new/$n" >/dev/null || { echo "differs: $n"; differ=1; }
done
# A dialogue that smooths, restarts (a refused range asked again) and
# smooths twice before its hard copy.
n=dialogue_restart
for side in old new; do
    mkdir -p "$work/$side/$n/data"; cp "$root"/data/sample.* "$work/$side/$n/data/"
    printf 'data/sample.SCI\ndata/sample.bathy\n1 50\n2.0\n0\n5\nS\nR\n300 2\n20 80\n3\n1\n2\nS\nS\nH\n' >"$work/$side/$n/answers"
    bin=$old; [ "$side" = new ] && bin=$new
    (cd "$work/$side/$n" && env -u DISPLAY -u WAYLAND_DISPLAY "$bin" <answers >stdout 2>stderr; echo "$?" >status)
done
cases=$((cases + 1))
diff -r "$work/old/$n" "$work/new/$n" >/dev/null || { echo "differs: $n"; differ=1; }
echo "$cases cases compared"
exit $differ
