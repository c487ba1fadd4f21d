#!/bin/sh
# Builds track and the benchmark in build-bench/, writes the inputs into a
# scratch folder, runs every case and prints one table (medians of the
# rounds; default 5). The window case runs under its own Xvfb server.
#   sh bench/run.sh [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_BENCH=ON -DTRACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target track track_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# -noreset: the server stays up between the rounds' windows.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build-bench/bench/track_bench build-bench/track "$work" "${1:-5}"
