# What the script tests share, read with `. harness.sh` after setting
# TEST_NAME: the program and the source folder from the test's two
# arguments (<track-binary> <source-dir>), a scratch folder removed on any
# end, the pass and fail counts with check, the tools a test needs, and
# the closing line.
TRACK=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SRC=$(cd "$2" && pwd)
WORK=$(mktemp -d "/tmp/$TEST_NAME.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
failed=0
passed=0
fail() {
    echo "FAIL: $*"
    failed=$((failed + 1))
}
pass() { passed=$((passed + 1)); }
check() {  # description, then a command that must succeed
    what=$1
    shift
    if "$@"; then pass; else fail "$what"; fi
}
# Ends the test at once, failed, when one of the tools is not installed.
need_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "FAIL: $tool is not installed (tools/install-deps.sh installs it)"
            echo "0 passed, 1 failed"
            exit 1
        fi
    done
}
