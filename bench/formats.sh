#!/bin/sh
# Builds track and the output-format benchmark in build-bench/, writes the
# inputs into a scratch folder and prints one table (medians of the
# rounds; default 5).
#   sh bench/formats.sh [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_BENCH=ON -DTRACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target track formats_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/formats_bench build-bench/track "$work" "${1:-5}"
