#!/bin/sh
# Installs what is missing, builds everything and runs every test: the
# normal build, the unit suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), a short run of each fuzz target
# on its seed corpus (build-fuzz/), and last the normal suite, whose
# summary line ends the output.
#
# The sanitizer pass leaves out the tests labelled normal_pass_only (slow
# checks of what the program writes; tests/CMakeLists.txt says why): the
# normal pass runs them. A test still running after 10 minutes has hung
# and fails, rather than holding the run.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh

# Object files already compiled from the same sources with the same flags
# come from ccache, in whatever folder this repository was cloned (paths
# under it are taken as relative, and the build folder is not part of a
# compilation's identity): a CI run in a fresh clone rebuilds nothing the
# machine has compiled before. Read by CMake when it first configures a
# build folder.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    CCACHE_BASEDIR=$(pwd)
    export CCACHE_BASEDIR CCACHE_NOHASHDIR=true
fi

cmake -S . -B build -G Ninja -DTRACK_WERROR=ON -DTRACK_TESTS=ON -DTRACK_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2

echo "== Unit suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DTRACK_WERROR=ON -DTRACK_SANITIZE=ON -DTRACK_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-asan -j2
ctest --test-dir build-asan --output-on-failure -j2 --timeout 600 --label-exclude normal_pass_only

echo "== Fuzz targets, 30 seconds each on the seed corpus"
sh tools/fuzz.sh -t 30

echo "== Unit suite"
ctest --test-dir build --output-on-failure -j2 --timeout 600
