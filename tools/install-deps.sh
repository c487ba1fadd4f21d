#!/bin/sh
# Installs what building, running and testing track needs on Debian
# (with "run": what building and running the program needs, no more).
# Idempotent: packages already present are left alone and apt is not
# touched at all when nothing is missing.
set -eu

# What building and running the program needs (tools/run.sh: sh
# tools/install-deps.sh run), and what the test command adds: the test
# framework and benchmarks, the consumers the tests judge the outputs
# with (Ghostscript, poppler, librsvg, GDAL, xmllint, lintian, qpdf,
# Chromium), the window's test tools, the fuzzers' compiler and ccache.
RUN_PKGS="cmake ninja-build g++ pkgconf libsdl2-dev libcairo2-dev libx11-dev libpng-dev zlib1g-dev
      libcli11-dev libnetcdf-dev libwebp-dev liblz4-dev libxml2-dev nlohmann-json3-dev libgeographiclib-dev"
TEST_PKGS="libgtest-dev libgmock-dev libbenchmark-dev hershey-fonts-data ghostscript
      xvfb xdotool x11-utils imagemagick clang libclang-rt-14-dev python3
      netcdf-bin poppler-utils librsvg2-bin webp libxml2-utils
      gdal-bin python3-pyproj chromium nodejs strace qpdf lintian ccache"
case "${1:-all}" in
    run) PKGS=$RUN_PKGS ;;
    all) PKGS="$RUN_PKGS $TEST_PKGS" ;;
    *) echo "usage: sh tools/install-deps.sh [run|all]" >&2; exit 2 ;;
esac

missing=""
for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

[ "${1:-all}" = run ] && exit 0

# The browser tests' Node packages (tests/web), exactly as locked; npm ci
# runs again only when the lock file changed since the last install.
web=$(cd "$(dirname "$0")/../tests/web" && pwd)
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.track-installed-lock" 2>/dev/null; then
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$web/package-lock.json" "$web/node_modules/.track-installed-lock"
fi
