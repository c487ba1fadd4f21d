#!/bin/sh
# Refreshes the golden hard copies under tests/golden/ from the current
# build. Run it only on purpose, look at the renders, and say in the commit
# why the pictures changed.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
cmake --build build --target track >/dev/null
mkdir -p tests/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_case() {  # name, folder holding the inputs, answers file
    rm -rf "$work/$1" && mkdir -p "$work/$1"
    cp -r "$2"/. "$work/$1/"
    (cd "$work/$1" && env -u DISPLAY -u WAYLAND_DISPLAY "$root/build/track" < "$3" >/dev/null)
    cp "$work/$1/OUT01.EPS" "tests/golden/$1.EPS"
    echo "tests/golden/$1.EPS"
}

mkdir -p "$work/sample-src/data" && cp data/sample.SCI data/sample.bathy "$work/sample-src/data/"
run_case sample "$work/sample-src" "$root/data/sample.answers"
for dir in tests/fixtures/golden/*/; do
    name=$(basename "$dir")
    run_case "$name" "$dir" answers
done
