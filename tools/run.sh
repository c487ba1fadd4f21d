#!/bin/sh
# Installs what is missing, builds track and runs it on the bundled sample
# mission. The dialogue is answered from data/sample.answers; the command
# key is then pressed in the window (or, without a display, taken from the
# last line of the answers: H, a hard copy).
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh run
# The program and its manual only: the tests and benchmarks come with the
# test command (tools/test.sh), which turns them back on in this folder.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACK_TESTS=OFF -DTRACK_BENCH=OFF >/dev/null
cmake --build build -j2 --target track
./build/track < data/sample.answers
