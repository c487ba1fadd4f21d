#!/bin/sh
# The real program in a real window: starts its own X server (Xvfb) on a
# free display, runs track on the sample mission, types the command keys
# into the window "QPL Graphics" and checks that each does what it says.
# Usage: window_test.sh <track-binary> <source-dir>
set -u

TRACK=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SRC=$(cd "$2" && pwd)
if [ ! -x "$TRACK" ]; then
    echo "FAIL: $1 is not an executable program"
    exit 1
fi
WORK=$(mktemp -d /tmp/window_test.XXXXXX)
. "$SRC/tests/scripts/xsession.sh"
FAILS=0
PASSES=0

fail() {
    echo "FAIL: $*"
    FAILS=$((FAILS + 1))
}
pass() {
    echo "ok: $*"
    PASSES=$((PASSES + 1))
}

need_tools Xvfb xdotool xwininfo import convert gs timeout
# The server repeats a key held down after 100 ms (not 660): a key left
# down shows at once.
start_xvfb -ardelay 100 -arinterval 40

# The dialogue: file names once, then the range and the three numbers (again
# after each restart).
ANSWERS="1 150
5
0
5
"
cp "$SRC/data/sample.SCI" "$SRC/data/sample.bathy" "$WORK/"
make_input() {  # $1: how many times the range and numbers are asked
    # File names count up to 40 characters: name copies in our short
    # scratch folder, not the source tree (which may lie deep).
    printf '%s\n%s\n' "$WORK/sample.SCI" "$WORK/sample.bathy" >"$WORK/input"
    n=0
    while [ $n -lt "$1" ]; do
        printf '%s' "$ANSWERS" >>"$WORK/input"
        n=$((n + 1))
    done
}

start_track() {  # $1: working directory
    (cd "$1" && exec "$TRACK" <"$WORK/input" >"$WORK/out" 2>"$WORK/err") &
    TPID=$!
}

# True while track runs (a finished one stays a zombie until waited for).
alive() {
    state=$(sed 's/.*) //' "/proc/$TPID/stat" 2>/dev/null | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Waits for a visible window "QPL Graphics" other than $1; prints its id.
wait_window() {
    i=0
    while [ $i -lt 300 ]; do
        for w in $(xdotool search --onlyvisible --name '^QPL Graphics$' 2>/dev/null); do
            if [ "$w" != "${1:-}" ]; then
                echo "$w"
                return 0
            fi
        done
        if ! alive; then return 1; fi
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# Waits for track to end; ST is its exit status (or "still running").
wait_exit() {
    i=0
    while alive && [ $i -lt 300 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    if alive; then
        kill "$TPID"
        wait "$TPID" 2>/dev/null
        ST="still running"
    else
        wait "$TPID"
        ST=$?
    fi
    TPID=""
    # The server drops a finished client's windows a moment later: let them
    # go, so that the next run does not find them.
    i=0
    while [ -n "$(xdotool search --name '^QPL Graphics$' 2>/dev/null)" ] && [ $i -lt 50 ]; do
        sleep 0.1
        i=$((i + 1))
    done
}

# xdotool, again when a busy server refused the connection.
xdo() {
    for n in 1 2 3 4 5; do
        xdotool "$@" 2>"$WORK/xdo.log" && return 0
        sleep 0.1
    done
    cat "$WORK/xdo.log"
    return 1
}

type_key() {  # $1: window, $2: key name for xdotool
    xdo windowfocus --sync "$1"
    xdo key "$2"
}

click() {  # $1: window
    xdo mousemove 0 0
    xdo mousemove --window "$1" 300 300
    sleep 0.2
    xdo click 1
}

count_prompts() {
    grep -c 'give first,last dive' "$WORK/out"
}

show_logs() {
    echo "--- console output:"
    cat "$WORK/out"
    echo "--- errors:"
    cat "$WORK/err"
}

# H and h: the hard copy is written, the program ends with status 0.
run_hardcopy() {  # $1: key, $2: directory, $3: expected file
    make_input 1
    start_track "$2"
    if ! win=$(wait_window); then
        fail "$1: no window appeared"
        show_logs
        return
    fi
    if [ "$1" = h ]; then
        # One look at what was drawn, while the window waits for the key.
        sleep 0.5
        # (import waits for a click when the window is gone: hence timeout)
        for n in 1 2 3; do
            timeout 20 import -window "$win" "$WORK/shot.png" 2>"$WORK/import.log" && break
            sleep 0.2
        done
        colours=$(convert "$WORK/shot.png" -format %k info: 2>/dev/null || echo 0)
        dark=$(convert "$WORK/shot.png" -colorspace gray -threshold 50% -format '%[fx:1-mean]' info: 2>/dev/null || echo 0)
        if [ "${colours:-0}" -ge 4 ] && awk "BEGIN{exit !($dark > 0.05)}"; then
            pass "screenshot shows a drawing ($colours colours, dark share $dark)"
        else
            fail "screenshot looks empty ($colours colours, dark share $dark)"
        fi
    fi
    type_key "$win" "$1"
    wait_exit
    if [ "$ST" = 0 ] && [ -f "$2/$3" ] && grep -q "^ Open $3\$" "$WORK/out"; then
        if gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$2/$3" >"$WORK/gs.log" 2>&1 && [ ! -s "$WORK/gs.log" ]; then
            pass "$1: hard copy $3 written, exit 0, Ghostscript renders it"
        else
            fail "$1: Ghostscript rejects $3"
            cat "$WORK/gs.log"
        fi
    else
        fail "$1: expected $3 and exit 0, got exit $ST"
        show_logs
    fi
}

# Runs track in $1, types $2 into its window, waits for the next window and
# types $3 there; ST is the exit status. Returns 1 (after saying why) when
# a window is missing.
two_windows() {
    start_track "$1"
    if ! w1=$(wait_window); then
        fail "$2: no window appeared"
        show_logs
        wait_exit
        return 1
    fi
    type_key "$w1" "$2"
    if ! w2=$(wait_window "$w1"); then
        fail "$2: no new window after it"
        show_logs
        wait_exit
        return 1
    fi
    type_key "$w2" "$3"
    wait_exit
}

# S and s: a new window with the smoothed picture, then q ends.
run_smooth() {  # $1: key
    make_input 1
    two_windows "$WORK" "$1" q || return
    if [ "$ST" = 0 ] && [ "$(count_prompts)" = 1 ]; then
        pass "$1: new window, then q ends with status 0"
    else
        fail "$1: exit $ST"
        show_logs
    fi
}

# R and r: the range and numbers are asked again, a new window shows.
run_restart() {  # $1: key
    make_input 2
    two_windows "$WORK" "$1" Q || return
    if [ "$ST" = 0 ] && [ "$(count_prompts)" = 2 ]; then
        pass "$1: dialogue asked again, new window, Q ends with status 0"
    else
        fail "$1: exit $ST, range asked $(count_prompts) times"
        show_logs
    fi
}

# q, Q, any other key and a mouse click end the program at once.
run_end() {  # $1: key name or "click"
    make_input 1
    start_track "$WORK"
    if ! win=$(wait_window); then
        fail "$1: no window appeared"
        show_logs
        return
    fi
    if [ "$1" = click ]; then click "$win"; else type_key "$win" "$1"; fi
    wait_exit
    if [ "$ST" = 0 ]; then
        pass "$1: ends with status 0"
    else
        fail "$1: exit $ST"
        show_logs
    fi
}

# H with OUT01.EPS to OUT99.EPS all present: refused, the picture comes back
# in a new window, no file is touched.
run_all_names_taken() {
    full="$WORK/full"
    mkdir -p "$full"
    k=1
    while [ $k -le 99 ]; do
        name=$(printf 'OUT%02d.EPS' $k)
        echo "keep $name" >"$full/$name"
        k=$((k + 1))
    done
    make_input 1
    two_windows "$full" h q || return
    changed=0
    for f in "$full"/OUT*.EPS; do
        [ "$(cat "$f")" = "keep $(basename "$f")" ] || changed=1
    done
    if [ "$ST" = 0 ] && [ $changed = 0 ] && [ "$(ls "$full" | wc -l)" = 99 ] &&
        grep -q 'OUT01.EPS to OUT99.EPS all exist' "$WORK/out"; then
        pass "all names taken: refused with a message, picture shown again, files untouched"
    else
        fail "all names taken: exit $ST, files changed $changed"
        show_logs
    fi
}

# Automation tools send keys as synthetic events straight to a window
# (XSendEvent). Each S closes the window and opens a new one while the X
# server may still hold requests about the old one: the program must take a
# vanished window as a closed one and go on, every time. SDL may pass over a
# synthetic key that reaches a window in its first moments, so a key is sent
# again (as a script would) until the window it went to is gone.
send_until_gone() {  # $1: window, $2: key; false when the window stays
    n=0
    while [ $n -lt 20 ]; do
        xdotool key --window "$1" "$2" 2>/dev/null
        m=0
        while [ $m -lt 5 ]; do
            sleep 0.1
            xwininfo -id "$1" >/dev/null 2>&1 || return 0
            m=$((m + 1))
        done
        n=$((n + 1))
    done
    return 1
}

run_synthetic_keys() {  # $1: how many S keys, one per new window
    make_input 1
    start_track "$WORK"
    prev=""
    k=0
    while [ $k -lt "$1" ]; do
        if ! win=$(wait_window "$prev") || ! send_until_gone "$win" s; then
            fail "synthetic keys: the program did not go on after $k S keys (running: $(alive && echo yes || echo no))"
            show_logs
            wait_exit
            return
        fi
        prev=$win
        k=$((k + 1))
    done
    if win=$(wait_window "$prev"); then send_until_gone "$win" q; fi
    wait_exit
    if [ "$ST" = 0 ] && ! grep -q 'X Error' "$WORK/err"; then
        pass "synthetic keys: $1 windows closed and reopened, q ends with status 0"
    else
        fail "synthetic keys: exit $ST"
        show_logs
    fi
}

# One key, sent once, the way $1 names:
#   window: `xdotool key --window` while the window has the focus, as
#           scripts do: the press goes through the X test extension, and
#           the release, once the focus is gone, straight to the window;
#   sent:   `xdotool key --window` with the focus elsewhere: press and
#           release are both sent straight to the window (XSendEvent);
#   xtest:  `xdotool key` with the window focused: both through the server.
# A key is one command however it comes: a press whose release never
# reaches the server leaves the key down there, and the server then repeats
# the press into every window that follows.
send_key() {  # $1: way, $2: window, $3: key
    case $1 in
    sent) xdo windowfocus "$ROOT_WINDOW" ;;
    *) xdo windowfocus --sync "$2" ;;
    esac
    case $1 in
    xtest) xdotool key "$3" ;;
    *) xdotool key --window "$2" "$3" ;;
    esac 2>>"$WORK/keys.log"
}

# S one way, then q (one way or the other) to the window that follows;
# each run ends with status 0, one redraw, and no X error, neither in the
# program nor in the tool that sent the keys.
run_key_ways() {
    ROOT_WINDOW=$(xwininfo -root | awk '/Window id:/ { print $4 }')
    cycle=0
    for ways in window:window window:xtest xtest:window xtest:xtest sent:sent sent:window window:sent xtest:sent; do
        cycle=$((cycle + 1))
        s_way=${ways%:*}
        q_way=${ways#*:}
        what="cycle $cycle: S by $s_way, q by $q_way"
        : >"$WORK/keys.log"
        make_input 1
        start_track "$WORK"
        if ! w1=$(wait_window); then
            fail "$what: no window appeared"
            show_logs
            wait_exit
            return
        fi
        send_key "$s_way" "$w1" s
        if ! w2=$(wait_window "$w1"); then
            fail "$what: no new window after S"
            show_logs
            wait_exit
            return
        fi
        # Longer than the server's delay before it repeats a key held down.
        sleep 0.3
        if ! xwininfo -id "$w2" >/dev/null 2>&1; then
            fail "$what: the new window closed by itself"
            xdotool keyup s 2>/dev/null
            show_logs
            wait_exit
            return
        fi
        send_key "$q_way" "$w2" q
        wait_exit
        if [ "$ST" = 0 ] && [ "$(count_prompts)" = 1 ] && ! grep -q 'X Error' "$WORK/err" "$WORK/keys.log"; then
            pass "$what: one new window, then q ends with status 0"
        else
            fail "$what: exit $ST"
            show_logs
            cat "$WORK/keys.log"
            # A key left down in the server would spoil the runs after.
            xdotool keyup s q 2>/dev/null
            return
        fi
    done
}

# From the command line without -o: the window opens and its keys work;
# H writes the map the options describe, as -o writes it; -o opens no window.
run_command_line() {
    CL="$WORK/cl"
    mkdir -p "$CL"
    set -- --dives 1,150 --scale 5 --label-every 5 "$WORK/sample.SCI" "$WORK/sample.bathy"
    (cd "$CL" && exec "$TRACK" "$@" </dev/null >"$WORK/out" 2>"$WORK/err") &
    TPID=$!
    if ! win=$(wait_window); then
        fail "command line: no window appeared"
        show_logs
        wait_exit
        return
    fi
    type_key "$win" h
    wait_exit
    (cd "$CL" && "$TRACK" "$@" -o map.eps >/dev/null 2>&1) &
    TPID=$!
    opened=""
    i=0
    while alive && [ $i -lt 100 ]; do
        [ -n "$(xdotool search --name '^QPL Graphics$' 2>/dev/null)" ] && opened=1
        sleep 0.05
        i=$((i + 1))
    done
    wait_exit
    if [ -f "$CL/OUT01.EPS" ] && cmp -s "$CL/OUT01.EPS" "$CL/map.eps" && [ -z "$opened" ]; then
        pass "command line: window, keys, and -o without a window"
    else
        fail "command line: hard copy and -o differ, or -o opened a window"
        show_logs
    fi
}

HC="$WORK/hardcopy"
mkdir -p "$HC"
run_command_line
run_hardcopy h "$HC" OUT01.EPS
run_hardcopy H "$HC" OUT02.EPS
run_smooth s
run_smooth S
run_restart r
run_restart R
run_end q
run_end Q
run_end x
run_end click
run_all_names_taken
run_synthetic_keys 25
run_key_ways
if ls "$WORK"/OUT*.EPS >/dev/null 2>&1; then
    fail "a command other than H wrote a hard copy"
fi

echo "$PASSES passed, $FAILS failed"
[ "$FAILS" -eq 0 ]
