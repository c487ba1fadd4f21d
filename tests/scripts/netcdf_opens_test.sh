#!/bin/sh
# How often a run opens its netCDF inputs (counted by strace): a classic
# grid or glider file (CDF-1, CDF-2, CDF-5) and each file of a classic
# mission folder once, looked at, checked and read through one descriptor;
# a file the library must read (netCDF-4, a classic file with an unusual
# name) once more than the library opens it on its own (as ncdump counts
# it): the program's look, and no second one.
# Usage: netcdf_opens_test.sh <track-binary> <source-dir>
set -u

TEST_NAME=ncopens
. "$(dirname "$0")/harness.sh"

need_tools strace ncgen ncdump

cd "$WORK" || exit 1
cp "$SRC/data/sample.SCI" S.SCI
cp "$SRC/data/sample.bathy" B.bathy
GRID="$SRC/tests/fixtures/nc/gebco2020.cdl"
DIVES="$SRC/tests/fixtures/glider/seaglider"

# Opens of file (a path as the run names it) in the run given; the run
# must succeed.
opens() {
    f=$1
    shift
    # A sanitizer build's leak check cannot run under ptrace (it aborts the
    # run at its end); the rest of the suite checks for leaks.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -e trace=open,openat -o trace.txt "$TRACK" -o map.eps "$@" >out.txt 2>&1 ||
        fail "run on $*: $(cat out.txt)"
    grep -v ENOENT trace.txt | grep -cF "\"$f\""
}
# Opens of file by the library on its own.
library_opens() {
    strace -f -qq -e trace=open,openat -o lib.txt ncdump -h "$1" >/dev/null 2>&1 || fail "ncdump -h $1"
    grep -v ENOENT lib.txt | grep -cF "\"$1\""
}

# Classic grids and glider files, each variant: once.
for kind in nc3 nc6 nc5; do
    ncgen -k $kind -o grid_$kind.nc "$GRID"
    n=$(opens grid_$kind.nc S.SCI grid_$kind.nc)
    check "grid ($kind) opened $n times, not once" [ "$n" = 1 ]
    ncgen -k $kind -o dive_$kind.nc "$DIVES/p6640001.cdl"
    n=$(opens dive_$kind.nc dive_$kind.nc B.bathy)
    check "glider file ($kind) opened $n times, not once" [ "$n" = 1 ]
done

# A classic mission folder: each file once.
mkdir sg
for cdl in "$DIVES"/*.cdl; do
    name=$(basename "$cdl" .cdl)
    ncgen -k nc3 -o "sg/$name.nc" "$cdl"
done
opens sg/p6640001.nc sg B.bathy >/dev/null
for f in sg/*.nc; do
    n=$(grep -v ENOENT trace.txt | grep -cF "\"$f\"")
    check "folder file $f opened $n times, not once" [ "$n" = 1 ]
done

# Files the library reads: a netCDF-4 grid and glider file (read in the
# reader process), a classic grid with a name the library normalises.
ncgen -k nc4 -o grid_nc4.nc "$GRID"
ncgen -k nc4 -o dive_nc4.nc "$DIVES/p6640001.cdl"
sed 's/^\(\t*\):title = /\1:t\xc3\xa9 = "x" ;\n\1:title = /' "$GRID" >odd.cdl
ncgen -k nc3 -o grid_odd.nc odd.cdl
for f in grid_nc4.nc grid_odd.nc dive_nc4.nc; do
    case $f in
    grid*) n=$(opens $f S.SCI $f) ;;
    *) n=$(opens $f $f B.bathy) ;;
    esac
    lib=$(library_opens $f)
    check "$f opened $n times, not once more than the library's $lib" [ "$n" = $((lib + 1)) ]
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
