#!/bin/sh
# The Debian package: cpack builds it from the build folder, it declares
# its library dependencies, holds /usr/bin/track, and the program taken
# out of it draws the sample map.
# Usage: package_test.sh <track-binary> <source-dir>
set -u
BUILD=$(cd "$(dirname "$1")" && pwd)
SRC=$(cd "$2" && pwd)
WORK=$(mktemp -d /tmp/package.XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM
die() {
    echo "FAIL: $*"
    echo "0 passed, 1 failed"
    exit 1
}
for tool in cpack dpkg-deb; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is not installed"
done

(cd "$BUILD" && cpack -G DEB -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1) || die "cpack failed: $(cat "$WORK/cpack.log")"
deb=$(ls "$WORK"/pkg/track_*_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || die "no .deb made: $(cat "$WORK/cpack.log")"
dpkg-deb -f "$deb" Package | grep -qx track || die "the package is not named track"
dpkg-deb -f "$deb" Depends | grep -q libcairo2 || die "the package does not depend on cairo"
dpkg-deb -c "$deb" | grep -q ' ./usr/bin/track$' || die "no /usr/bin/track in the package"
dpkg-deb -x "$deb" "$WORK/root" || die "the package does not unpack"
"$WORK/root/usr/bin/track" --version | grep -q '^track [0-9]' || die "the packaged track has no version"
(cd "$WORK" && "$WORK/root/usr/bin/track" -o map.png "$SRC/data/sample.SCI" "$SRC/data/sample.bathy" >/dev/null) ||
    die "the packaged track cannot draw the sample map"
[ -s "$WORK/map.png" ] || die "no map.png"
echo "1 passed, 0 failed"
