#!/bin/sh
# Every dive's picture in one run (--each-dive) against its floor and
# against the loop of one run a dive, side by side in one sitting. Builds
# track in build-bench/ and prints medians of the rounds (default 3).
#
# The sample mission (150 dives): the floor of an archive run is one read
# (a run that writes only the table, -o x.csv) plus each picture's own
# work (a run of one picture less the read) divided over the cores; the
# --each-dive runs with 1 and 2 workers; the loop of 150 runs the README
# used to give. With "glider" as second argument also a Seaglider
# netCDF-4 folder of 999 dives over the sample grid: --each-dive from the
# folder against the same dives as one science file (drawing from data
# already in memory: its read takes milliseconds), with 1 and 2 workers,
# and the peak memory of the 2-worker run against a single run's.
#   sh bench/each_dive.sh [ROUNDS] [glider]
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh >/dev/null
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_BENCH=ON -DTRACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target track glider_bench >/dev/null
T=$(pwd)/build-bench/track
GB=$(pwd)/build-bench/bench/glider_bench
S=$(pwd)/data/sample.SCI
B=$(pwd)/data/sample.bathy
rounds=${1:-3}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Runs the command; appends "wall cpu peak_kB" to the file named first.
timed() {
    out=$1
    shift
    /usr/bin/time -f '%e %U %S %M' -o t.txt "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' t.txt >>"$out"
}
# The median of column $2 of file $1.
median() { awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
archive() { rm -rf a && mkdir a && timed "$@"; }
# Ten runs of one output (its options after the file name $1): the time
# of one, finer than the time of a single short run.
batch() {
    out=$1
    shift
    /usr/bin/time -f '%e %U %S %M' -o t.txt sh -c 'for i in 1 2 3 4 5 6 7 8 9 10; do "$@" || exit 1; done' \
        - "$T" -q "$@" "$S" "$B" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    awk '{ printf "%.4f %.4f %d\n", $1 / 10, ($2 + $3) / 10, $4 }' t.txt >>"$out"
}

rm -f ./*.m
for r in $(seq "$rounds"); do
    echo "round $r of $rounds..." >&2
    batch read.m -o x.csv
    batch png1.m -o x.png
    batch webp1.m -o x.webp
    archive webp_j1.m "$T" -q --each-dive --jobs 1 -o 'a/dv%04d.webp' "$S" "$B"
    archive webp_j2.m "$T" -q --each-dive --jobs 2 -o 'a/dv%04d.webp' "$S" "$B"
    archive png_j1.m "$T" -q --each-dive --jobs 1 -o 'a/dv%04d.png' "$S" "$B"
    archive png_j2.m "$T" -q --each-dive --jobs 2 -o 'a/dv%04d.png' "$S" "$B"
    rm -rf a && mkdir a
    start=$(date +%s.%N)
    for d in $(seq 1 150); do "$T" -q --dives "1,$d" -o 'a/dv%04d.webp' "$S" "$B"; done
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.3f 0 0\n", $2 - $1 }' >>loop.m
done

read_s=$(median read.m 1)
echo
echo "The sample mission, 150 dives; $cores cores; medians of $rounds rounds (wall seconds)"
echo
printf '| %-44s | %-9s | %-9s | %-16s |\n' measure wall cpu "ratio to floor"
printf '|%s|%s|%s|%s|\n' "----------------------------------------------" "-----------" "-----------" "------------------"
printf '| %-44s | %-9s | %-9s | %-16s |\n' "one read (-o x.csv)" "$read_s" "$(median read.m 2)" ""
for f in webp png; do
    one=$(median ${f}1.m 1)
    floor=$(awk -v r="$read_s" -v o="$one" -v c="$cores" 'BEGIN { printf "%.3f", r + 150 * (o - r) / c }')
    printf '| %-44s | %-9s | %-9s | %-16s |\n' "one $f picture" "$one" "$(median ${f}1.m 2)" ""
    printf '| %-44s | %-9s | %-9s | %-16s |\n' "floor: read + 150 x picture / $cores cores" "$floor" "" ""
    for j in 1 2; do
        w=$(median ${f}_j$j.m 1)
        printf '| %-44s | %-9s | %-9s | %-16s |\n' "--each-dive, 150 $f, --jobs $j" "$w" "$(median ${f}_j$j.m 2)" \
            "$(awk -v w="$w" -v f="$floor" 'BEGIN { printf "%.2f x", w / f }')"
    done
done
printf '| %-44s | %-9s | %-9s | %-16s |\n' "the loop of 150 runs, webp" "$(median loop.m 1)" "" ""

[ "${2:-}" = glider ] || exit 0

echo "writing 999 netCDF-4 dive files..." >&2
"$GB" --write g
rm -f ./*.g
for r in $(seq "$rounds"); do
    echo "glider round $r of $rounds..." >&2
    for j in 1 2; do
        archive nc_j$j.g "$T" -q --each-dive --jobs $j -o 'a/dv%04d.webp' g/netcdf4 "$B"
        archive sci_j$j.g "$T" -q --each-dive --jobs $j -o 'a/dv%04d.webp' g/mission.SCI "$B"
    done
    timed single.g "$T" -q -o x.webp g/netcdf4 "$B"
done
echo
echo "A Seaglider netCDF-4 folder, 999 dives, 999 WebP pictures; medians of $rounds rounds"
echo
printf '| %-50s | %-9s | %-9s | %-9s |\n' measure wall cpu "peak MB"
printf '|%s|%s|%s|%s|\n' "----------------------------------------------------" "-----------" "-----------" "-----------"
for c in "single.g:one run, the whole mission's picture" "sci_j1.g:--each-dive from the science file, --jobs 1" \
    "sci_j2.g:--each-dive from the science file, --jobs 2" "nc_j1.g:--each-dive from the folder, --jobs 1" \
    "nc_j2.g:--each-dive from the folder, --jobs 2"; do
    f=${c%%:*}
    printf '| %-50s | %-9s | %-9s | %-9s |\n' "${c#*:}" "$(median "$f" 1)" "$(median "$f" 2)" \
        "$(awk -v k="$(sort -n -k3 "$f" | tail -n 1 | awk '{ print $3 }')" 'BEGIN { printf "%.1f", k / 1024 }')"
done
awk -v a="$(median nc_j2.g 1)" -v b="$(median sci_j2.g 1)" -v one="$(median nc_j1.g 1)" \
    'BEGIN { printf "\nfolder / in memory (2 workers): %.2f x; 1 worker / 2 workers: %.2f x\n", a / b, one / a }'
awk -v a="$(sort -n -k3 nc_j2.g | tail -n 1 | awk '{ print $3 }')" \
    -v b="$(sort -n -k3 single.g | tail -n 1 | awk '{ print $3 }')" \
    'BEGIN { printf "peak memory, 2 workers / one run: %.2f x\n", a / b }'
