#!/bin/sh
# Named pipes as inputs: one that a program writes to (at once, or a moment
# later) reads as the file would, as the science file and as the grid; one
# that no program opens for writing ends the run within seconds with one
# line naming it, where opening it used to wait for ever.
# Usage: fifo_inputs_test.sh <track-binary> <source-dir>
set -u

TEST_NAME=fifo_inputs
. "$(dirname "$0")/harness.sh"

need_tools timeout mkfifo cmp

# Writers still blocked on a pipe nobody opened go with the scratch folder.
WRITERS=""
trap 'for p in $WRITERS; do kill "$p" 2>/dev/null; done; rm -rf "$WORK"' EXIT INT TERM

cd "$WORK" || exit 1
cp "$SRC/data/sample.SCI" S.SCI
cp "$SRC/data/sample.bathy" B.bathy

# The pipe $1, written from the file $2 after $3 seconds (the pipe is
# opened for writing first, as `cmd > pipe` opens it).
writer() {
    mkfifo "$1"
    (sleep "$3" && exec cat "$2") >"$1" &
    WRITERS="$WRITERS $!"
}

# The maps and table of the files themselves.
"$TRACK" -o ref.eps -o ref.csv S.SCI B.bathy >ref.out 2>&1 || fail "run on the files: $(cat ref.out)"

# --- No writer: the science file and the grid, side by side (each waits
# its few seconds). timeout 20 bounds a run that would wait for ever.
mkfifo sci.pipe grid.pipe
started=$(date +%s)
timeout 20 "$TRACK" -o sci.csv sci.pipe B.bathy >sci.out 2>&1 &
sci_run=$!
timeout 20 "$TRACK" -o grid.eps S.SCI grid.pipe >grid.out 2>&1 &
grid_run=$!
wait $sci_run
sci_status=$?
wait $grid_run
grid_status=$?
took=$(($(date +%s) - started))
for run in sci:$sci_status grid:$grid_status; do
    name=${run%:*}
    status=${run#*:}
    line="Cannot read $name.pipe: no program opened this pipe for writing within 5 seconds"
    check "$name.pipe without a writer: status $status (124: still waiting after 20 s), not 1" [ "$status" = 1 ]
    check "$name.pipe without a writer: not the one line \"$line\": $(cat $name.out)" \
        [ "$(grep -cF "$line" $name.out) $(grep -c . $name.out)" = "1 1" ]
done
check "runs without a writer took $took s, not a few" [ "$took" -le 12 ]
check "a run without a writer wrote an output" [ ! -e sci.csv ]
check "a run without a writer wrote an output" [ ! -e grid.eps ]

# --- Writers: at once, and a second after the run opened the pipe; the
# science file and the grid both through pipes.
writer s.pipe S.SCI 0
writer b.pipe B.bathy 1
timeout 20 "$TRACK" -o p.eps -o p.csv s.pipe b.pipe >p.out 2>&1
status=$?
check "pipes with writers: status $status: $(cat p.out)" [ "$status" = 0 ]
check "pipes with writers: another map than the files'" cmp -s ref.eps p.eps
check "pipes with writers: another table than the files'" cmp -s ref.csv p.csv

# A writer that opens the pipe and closes it without a byte: an empty
# science file, refused by its reader as an empty file is.
: >empty.SCI
"$TRACK" -o e.csv empty.SCI B.bathy >empty_file.out 2>&1
mkfifo e.pipe
(: >e.pipe) &
WRITERS="$WRITERS $!"
timeout 20 "$TRACK" -o e.csv e.pipe B.bathy >empty_pipe.out 2>&1
status=$?
check "an empty pipe: status $status, not 1" [ "$status" = 1 ]
check "an empty pipe: not the empty file's line: $(cat empty_pipe.out)" \
    [ "$(sed 's/e\.pipe/F/' empty_pipe.out)" = "$(sed 's/empty\.SCI/F/' empty_file.out)" ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
