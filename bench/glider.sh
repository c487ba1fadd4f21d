#!/bin/sh
# Builds track and the glider folder benchmark in build-bench/, writes 999
# Seaglider per-dive files (netCDF classic and netCDF-4) and the same dives
# as a science file into a scratch folder, and prints one table of medians,
# with the netCDF library's own floor (bench/glider_floor.c) beside them
# (rounds: default 5). The scratch folder (about 1.3 GB) is removed at the end.
#   sh bench/glider.sh [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_BENCH=ON -DTRACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target track glider_bench glider_floor >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/glider_bench build-bench/track build-bench/bench/glider_floor data/sample.bathy "$work" "${1:-5}"
