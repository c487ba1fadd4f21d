#!/bin/sh
# Builds track and the inputs' writer in build-bench/,
# writes the inputs into a scratch folder and prints one table (medians of
# the rounds; default 5): the web page against the SVG of the same map,
# and how soon Chromium shows it.
#   sh bench/web_page.sh [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_BENCH=ON -DTRACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target track web_inputs >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/web_inputs "$work"
node bench/web_page.mjs "$PWD/build-bench/track" "$work" "${1:-5}"
