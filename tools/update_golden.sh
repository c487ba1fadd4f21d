#!/bin/sh
# Refreshes the golden hard copies and dive tables under tests/golden/
# from the current build. Run it only on purpose, look at the renders and
# the tables, and say in the commit why they changed.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
cmake --build build --target track >/dev/null
mkdir -p tests/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_case() {  # name, folder holding the inputs, answers file, more options for the table
    rm -rf "$work/$1" && mkdir -p "$work/$1"
    cp -r "$2"/. "$work/$1/"
    (cd "$work/$1" && env -u DISPLAY -u WAYLAND_DISPLAY "$root/build/track" < "$3" >/dev/null)
    cp "$work/$1/OUT01.EPS" "tests/golden/$1.EPS"
    echo "tests/golden/$1.EPS"
    # The table of the same dives: the answers' files and range.
    answers=$3
    case $answers in /*) ;; *) answers="$work/$1/$answers" ;; esac
    sci=$(sed -n 1p "$answers") bathy=$(sed -n 2p "$answers") range=$(sed -n 3p "$answers" | tr -s ' ' ',')
    # shellcheck disable=SC2086 # the table's options are words
    (cd "$work/$1" && "$root/build/track" -q --dives "$range" $4 -o table.csv "$sci" "$bathy" </dev/null)
    cp "$work/$1/table.csv" "tests/golden/$1.csv"
    echo "tests/golden/$1.csv"
}

mkdir -p "$work/sample-src/data" && cp data/sample.SCI data/sample.bathy data/sample.targets "$work/sample-src/data/"
run_case sample "$work/sample-src" "$root/data/sample.answers" "--year 2025 --targets data/sample.targets"
for dir in tests/fixtures/golden/*/; do
    name=$(basename "$dir")
    run_case "$name" "$dir" answers ""
done
