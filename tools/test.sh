#!/bin/sh
# Installs what is missing, builds everything and runs every test: the
# normal build, the unit suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), a short run of each fuzz target
# on its seed corpus (build-fuzz/), and last the normal suite, whose
# summary line ends the output.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh

cmake -S . -B build -G Ninja -DTRACK_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2

echo "== Unit suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DTRACK_WERROR=ON -DTRACK_SANITIZE=ON -DTRACK_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-asan -j2
ctest --test-dir build-asan --output-on-failure -j2

echo "== Fuzz targets, 30 seconds each on the seed corpus"
sh tools/fuzz.sh -t 30

echo "== Unit suite"
ctest --test-dir build --output-on-failure -j2
