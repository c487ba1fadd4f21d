#!/bin/sh
# The sample mission written again as glider netCDF folders (by
# tools/make_glider_sample.py) into DEST: seaglider/ (classic files),
# seaglider_nc4/ (netCDF-4), ngdac/, and one OG1 file in each of og1/
# (netCDF-4, upper-case names, DIVE_NUM, currents in m/s), og1_lower/
# (classic, lower-case names, currents in cm/s) and og1_phase/ (no
# currents, dives told by PHASE alone). Made once and shared by the tests
# that read them (the ctest fixture glider_sample); made again only when
# the generator or the science file is newer than the folders. The
# folders appear whole: they are written beside DEST and renamed into it.
# Usage: glider_sample_folders.sh DEST SOURCE_DIR
set -eu
dest=$1
src=$2
stamp=$dest/complete
if [ -f "$stamp" ] && [ "$stamp" -nt "$src/tools/make_glider_sample.py" ] && [ "$stamp" -nt "$src/data/sample.SCI" ]; then
    exit 0
fi
work=$(mktemp -d "$dest.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$src/tools/make_glider_sample.py" --kind seaglider "$work/seaglider" >/dev/null
python3 "$src/tools/make_glider_sample.py" --kind seaglider --format netcdf4 "$work/seaglider_nc4" >/dev/null
python3 "$src/tools/make_glider_sample.py" --kind ngdac "$work/ngdac" >/dev/null
python3 "$src/tools/make_glider_sample.py" --kind og1 --format netcdf4 "$work/og1" >/dev/null
python3 "$src/tools/make_glider_sample.py" --kind og1 --lower-case "$work/og1_lower" >/dev/null
python3 "$src/tools/make_glider_sample.py" --kind og1 --no-currents --no-dive-numbers "$work/og1_phase" >/dev/null
touch "$work/complete"
rm -rf "$dest"
mv "$work" "$dest"
