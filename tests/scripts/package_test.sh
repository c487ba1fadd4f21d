#!/bin/sh
# The Debian package: cpack builds it from the build folder; it declares
# its library dependencies, holds the program, the manual page, the bash
# completion and the documents where Debian keeps them, gzipped without a
# time stamp; lintian finds no error and no warning in it; and the program
# taken out of it draws the sample map.
# Usage: package_test.sh <track-binary> <source-dir>
set -u

TEST_NAME=package
. "$(dirname "$0")/harness.sh"

need_tools cpack dpkg-deb lintian gzip
BUILD=$(dirname "$TRACK")

if ! (cd "$BUILD" && cpack -G DEB -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1); then
    echo "FAIL: cpack failed: $(cat "$WORK/cpack.log")"
    echo "$passed passed, $((failed + 1)) failed"
    exit 1
fi
deb=$(ls "$WORK"/pkg/track_*_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
    echo "FAIL: no .deb made: $(cat "$WORK/cpack.log")"
    echo "$passed passed, $((failed + 1)) failed"
    exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
check "the package is named track" [ "$(field Package)" = track ]
check "the package does not depend on cairo: $(field Depends)" sh -c 'dpkg-deb -f "$1" Depends | grep -q libcairo2' sh "$deb"
check "the Section is not science: $(field Section)" [ "$(field Section)" = science ]
check "the Priority is not optional: $(field Priority)" [ "$(field Priority)" = optional ]
check "no Installed-Size" [ -n "$(field Installed-Size)" ]
# A maintainer mail can reach: a name and an address on a real domain.
case $(field Maintainer) in
*localhost* | *@*.local\> | "") fail "the maintainer cannot be reached: $(field Maintainer)" ;;
?*" <"?*@?*.?*">") pass ;;
*) fail "the maintainer is not NAME <ADDRESS>: $(field Maintainer)" ;;
esac
# The long description names every format the program writes.
description=$(field Description)
for format in EPS PDF SVG PNG WebP KML GeoJSON CSV HTML; do
    check "the description does not name $format" sh -c 'printf "%s" "$1" | grep -qw "$2"' sh "$description" "$format"
done
# Debian's revision is the changelog's.
version=$(field Version)
check "the version $version is not the changelog's" \
    sh -c 'head -n 1 "$1" | grep -qF "track ($2) "' sh "$SRC/packaging/changelog" "$version"

dpkg-deb -c "$deb" >"$WORK/contents"
for path in /usr/bin/track /usr/share/man/man1/track.1.gz /usr/share/bash-completion/completions/track \
    /usr/share/doc/track/copyright /usr/share/doc/track/changelog.Debian.gz /usr/share/doc/track/README.md.gz \
    /usr/share/lintian/overrides/track; do
    check "no $path in the package" grep -q " \.$path\$" "$WORK/contents"
done
check "a path outside /usr or under /usr/local: $(grep -v ' \./usr/\| \./$' "$WORK/contents" | head -n 1)" \
    sh -c '! grep -v " \./usr/\| \./\$" "$1" | grep -q . && ! grep -q " \./usr/local" "$1"' sh "$WORK/contents"
dpkg-deb -e "$deb" "$WORK/control" || fail "the control part does not unpack"
check "no md5sums in the package" [ -s "$WORK/control/md5sums" ]

dpkg-deb -x "$deb" "$WORK/root" || fail "the package does not unpack"
for gz in usr/share/man/man1/track.1.gz usr/share/doc/track/changelog.Debian.gz usr/share/doc/track/README.md.gz; do
    check "$gz is not gzip at its best" sh -c 'gzip -t "$1" && gzip -dc "$1" | gzip -9n | cmp -s - "$1"' sh "$WORK/root/$gz"
done
check "the packaged manual page is not docs/track.1" \
    sh -c 'gzip -dc "$1" | cmp -s - "$2"' sh "$WORK/root/usr/share/man/man1/track.1.gz" "$SRC/docs/track.1"
check "the copyright file is not machine-readable" \
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    "$WORK/root/usr/share/doc/track/copyright"
check "the packaged program is not stripped" sh -c '! objdump -h "$1" | grep -q "\.debug_info"' \
    sh "$WORK/root/usr/bin/track"

# lintian: no error and no warning; the overrides each carry their reason.
lintian --no-tag-display-limit "$deb" >"$WORK/lintian.log" 2>&1
check "lintian reports: $(grep -E '^(E|W):' "$WORK/lintian.log" | head -n 10)" \
    sh -c '! grep -qE "^(E|W):" "$1"' sh "$WORK/lintian.log"
check "an override without a reason above it" awk '
    /^#/ { reason = 1; next }
    /^[^ #]/ { if (!reason) exit 1; reason = 0; next }
    /^$/ { reason = 0 }' "$SRC/packaging/lintian-overrides"

"$WORK/root/usr/bin/track" --version | grep -q '^track [0-9]' || fail "the packaged track has no version"
(cd "$WORK" && "$WORK/root/usr/bin/track" -o map.png "$SRC/data/sample.SCI" "$SRC/data/sample.bathy" >/dev/null) ||
    fail "the packaged track cannot draw the sample map"
check "no map.png" [ -s "$WORK/map.png" ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
