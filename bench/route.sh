#!/bin/sh
# Builds track and the route benchmark in build-bench/, writes the coast
# grid, a 100-dive mission and the 1000-target routes into a scratch
# folder and prints one table (medians of the rounds; default 5).
#   sh bench/route.sh [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_BENCH=ON -DTRACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target track route_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/route_bench build-bench/track "$work" "${1:-5}"
