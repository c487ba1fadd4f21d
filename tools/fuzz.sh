#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one on
# its committed seed corpus (fuzz/corpus/<target>/). Inputs the fuzzer finds
# go to a scratch corpus, never into the source tree. Any crash, sanitizer
# report, leak, timeout or oversized allocation fails the script and leaves
# the input in build-fuzz/findings/.
#
#   sh tools/fuzz.sh [-t seconds] [-r runs] [-c scratch-dir] [target...]
#
# -t: time per target (default 30); -r: stop after this many executions
# instead; -c: keep the scratch corpora there (default: a fresh temp dir).
# Targets: sci fixed bathy freeform text cli glider ncgrid ncclassic targets slocum
# (default: all of these). By hand only, as they reach into the HDF5 library, whose own
# faults on damaged files (overlapping copies, wild reads) they find within
# minutes: glider_nc4 (the glider readers on netCDF-4 bytes) and
# ncgrid-hdf5 (the netCDF grid target on netCDF-4 seeds; the program
# survives those faults by reading netCDF grids in a child process).
set -eu
cd "$(dirname "$0")/.."

seconds=30
runs=""
scratch=""
while getopts t:r:c: opt; do
    case $opt in
        t) seconds=$OPTARG ;;
        r) runs=$OPTARG ;;
        c) scratch=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=${*:-"sci fixed bathy freeform text cli glider ncgrid ncclassic targets slocum"}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTRACK_FUZZ=ON -DTRACK_TESTS=OFF \
    -DTRACK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Quiet when it builds; the compiler's own words when it does not.
if ! cmake --build build-fuzz -j2 >build-fuzz/build.log 2>&1; then
    grep -E -A5 'error|FAILED' build-fuzz/build.log | head -40
    echo "fuzz: the fuzz targets do not build (build-fuzz/build.log)"
    exit 1
fi

if [ -z "$scratch" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p build-fuzz/findings

for t in $targets; do
    asan=""
    # The grid targets hold the one 36 MB grid; nothing else may come near.
    case $t in
        bathy) malloc_limit=64 ;;
        # The netCDF-4 (HDF5) library sets up caches of a few megabytes per
        # open file.
        glider_nc4) malloc_limit=64 ;;
        # The netCDF library allocates what a header's length fields claim
        # (gigabytes for a damaged attribute) before it finds that the bytes
        # are not there and refuses the file; as in a run, an allocation
        # the system cannot give returns nothing (the library then refuses
        # the file) instead of stopping the fuzzer.
        ncgrid | ncgrid-hdf5 | ncclassic)
            malloc_limit=2048
            asan="allocator_may_return_null=1"
            ;;
        *) malloc_limit=8 ;;
    esac
    if [ -n "$runs" ]; then limit="-runs=$runs"; else limit="-max_total_time=$seconds"; fi
    mkdir -p "$scratch/$t"
    log="build-fuzz/findings/$t.log"
    bin=${t%-hdf5}
    if ASAN_OPTIONS="${asan:-${ASAN_OPTIONS:-}}" build-fuzz/fuzz/fuzz_"$bin" "$limit" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=$malloc_limit \
        -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t-" \
        "$scratch/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
        echo "fuzz $t: $execs executions in $secs s ($rate/s), no finding"
    else
        echo "fuzz $t: FINDING, see $log:"
        tail -n 40 "$log"
        exit 1
    fi
done
