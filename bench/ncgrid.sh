#!/bin/sh
# Builds track and the netCDF grid benchmark in build-bench/, writes two
# global one-arc-minute grids (classic, 466 MB; netCDF-4, deflated) into a
# scratch folder and times whole hard-copy runs that read the map's block
# from them; prints one table (medians of the rounds; default 5).
#   sh bench/ncgrid.sh [ROUNDS] [SCRATCH_DIR]
# Without SCRATCH_DIR a fresh temporary folder is used and removed at the
# end; a folder that is given keeps the grids for the next run.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_BENCH=ON -DTRACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target track ncgrid_bench >/dev/null
if [ -n "${2:-}" ]; then
    work=$2
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
build-bench/bench/ncgrid_bench build-bench/track "$work" "${1:-5}"
