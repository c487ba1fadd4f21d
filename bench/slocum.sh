#!/bin/sh
# Builds track and the Slocum benchmark in build-bench/, writes a season of
# 1000 sbd files and a 200 MB dbd file with its compressed twin into a
# scratch folder (removed at the end) and prints one table of medians
# (rounds: default 5).
#   sh bench/slocum.sh [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_BENCH=ON -DTRACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target track slocum_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/slocum_bench build-bench/track data/sample.bathy "$work" "${1:-5}"
