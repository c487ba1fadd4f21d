#!/bin/sh
# Builds track and the science-file benchmark in build-bench/, writes the
# coast grid and missions of 100 and 999 dives with full profiles into a
# scratch folder, and prints the reader's throughput and the whole runs'
# ratio (medians of the rounds; default 5).
#   sh bench/sci.sh [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_BENCH=ON -DTRACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target track sci_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/sci_bench build-bench/track "$work" "${1:-5}"
