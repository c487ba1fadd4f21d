#!/bin/sh
# Installs what building, running and testing track needs on Debian.
# Idempotent: packages already present are left alone and apt is not
# touched at all when nothing is missing.
set -eu

PKGS="cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
      libsdl2-dev libcairo2-dev hershey-fonts-data ghostscript
      xvfb xdotool x11-utils imagemagick clang libclang-rt-14-dev python3
      libcli11-dev libnetcdf-dev netcdf-bin poppler-utils librsvg2-bin libx11-dev libpng-dev zlib1g-dev
      libwebp-dev webp liblz4-dev libxml2-dev libxml2-utils nlohmann-json3-dev libgeographiclib-dev
      gdal-bin python3-pyproj chromium nodejs strace qpdf lintian ccache"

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

# The browser tests' Node packages (tests/web), exactly as locked; npm ci
# runs again only when the lock file changed since the last install.
web=$(cd "$(dirname "$0")/../tests/web" && pwd)
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.track-installed-lock" 2>/dev/null; then
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$web/package-lock.json" "$web/node_modules/.track-installed-lock"
fi
