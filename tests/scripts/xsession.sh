# Shared by the window tests (sourced, not run): the tools they need, an X
# server of their own, and the clean-up of both. Expects WORK (a scratch
# folder) and SRC (the source tree); start_xvfb sets XPID and exports
# DISPLAY; a test keeps the pid of its track run in TPID.

XPID=""
TPID=""
cleanup() {
    [ -n "$TPID" ] && kill "$TPID" 2>/dev/null
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

need_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "FAIL: $tool is not installed (tools/install-deps.sh installs it); the window test cannot run"
            exit 1
        fi
    done
}

start_xvfb() {  # any arguments: more options of the server
    # -displayfd makes the server pick a free display number and tell us which.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XPID=$!
    i=0
    while [ ! -s "$WORK/display" ] && [ $i -lt 100 ]; do
        if ! kill -0 "$XPID" 2>/dev/null; then break; fi
        sleep 0.1
        i=$((i + 1))
    done
    if [ ! -s "$WORK/display" ]; then
        echo "FAIL: no X display server could be started (Xvfb):"
        cat "$WORK/xvfb.log"
        exit 1
    fi
    DISPLAY=:$(head -n 1 "$WORK/display")
    export DISPLAY
    unset WAYLAND_DISPLAY
    # For a sanitizer build: system libraries' one-time allocations are not ours.
    LSAN_OPTIONS="suppressions=$SRC/tests/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    export LSAN_OPTIONS
}
