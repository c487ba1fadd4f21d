#!/bin/sh
# The map's web page in a real browser: runs the Node tests of tests/web
# (Debian's Chromium, headless, driven by playwright-core) on pages the
# track binary writes (-o map.html), compared with its PNGs.
# Usage: web_page_test.sh <track-binary> <source-dir>
set -u

TRACK=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SRC=$(cd "$2" && pwd)

fail() {
    echo "FAIL: $*"
    echo "0 passed, 1 failed"
    exit 1
}
for tool in node chromium convert compare identify; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (tools/install-deps.sh installs it)"
done
[ -d "$SRC/tests/web/node_modules/playwright-core" ] ||
    fail "the browser tests' packages are not installed (tools/install-deps.sh installs them)"

cd "$SRC/tests/web" || fail "no tests/web"
TRACK_BINARY=$TRACK TRACK_SOURCE_DIR=$SRC exec node --test page.test.mjs
