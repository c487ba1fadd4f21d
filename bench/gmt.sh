#!/bin/sh
# track beside GMT drawing the same map to PostScript: builds track and
# the benchmark in build-bench/, writes a global one-arc-minute grid
# (netCDF classic, 467 MB) once into build-bench/gmt-grid/, missions of
# 100 and 999 dives and GMT's inputs into a scratch folder, runs both
# tools as whole processes, interleaved, and prints the medians and the
# ratios (default 5 rounds).
#   sh bench/gmt.sh [ROUNDS]
# GMT is for this benchmark only: track does not use it and
# tools/install-deps.sh does not install it. On Debian:
#   apt-get install gmt gmt-gshhg-low gmt-dcw
set -eu
cd "$(dirname "$0")/.."
if ! command -v gmt >/dev/null; then
    echo "bench/gmt.sh needs GMT: apt-get install gmt gmt-gshhg-low gmt-dcw" >&2
    exit 1
fi
sh tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_BENCH=ON -DTRACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target track gmt_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/gmt_bench build-bench/track "$work" build-bench/gmt-grid "${1:-5}"
