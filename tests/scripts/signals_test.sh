#!/bin/sh
# Nothing left behind by a signal that ends the program: for each signal
# whose default action ends a process, a run killed while it writes a file
# (-o FILE: its temporary .FILE.XXXXXX) and while it sends its output to a
# reader that does not read (-o -: its scratch folder in $TMPDIR) leaves no
# file of its own, keeps the old FILE, and ends as that signal ends it;
# and -o - into a pipe closed early (head -c 10) ends as a closed pipe
# does, its scratch folder gone.
# Usage: signals_test.sh <track-binary> <source-dir>
set -u

TEST_NAME=signals
. "$(dirname "$0")/harness.sh"

need_tools mkfifo timeout
cd "$WORK" || exit 1
cp "$SRC/data/sample.SCI" S.SCI
cp "$SRC/data/sample.bathy" B.bathy
mkdir tmp
TMPDIR=$WORK/tmp
export TMPDIR
ulimit -c 0  # SIGQUIT, SIGXCPU: no core file

# Waits (at most 10 s) until a name matching the shell pattern $1 exists.
await() {
    i=0
    while [ $i -lt 200 ]; do
        for f in $1; do [ -e "$f" ] && return 0; done
        sleep 0.05
        i=$((i + 1))
    done
    return 1
}

# Every name in the folder $1, hidden ones too, but for the test's own.
left_in() {
    ls -A "$1" | grep -vx -e map.png -e S.SCI -e B.bathy -e tmp -e err.txt -e out.fifo -e status.txt -e head.txt |
        tr '\n' ' '
}

echo old >map.png
# Linux's numbers, for the status a signal ends a process with.
for pair in HUP:1 INT:2 QUIT:3 PIPE:13 ALRM:14 TERM:15 USR1:10 USR2:12 VTALRM:26 PROF:27 XCPU:24 IO:29; do
    sig=${pair%:*}
    num=${pair#*:}
    # A file being written: the old one stays, its temporary goes. The
    # signals start at their default (a shell leaves a background job's
    # SIGINT and SIGQUIT ignored).
    env --default-signal "$TRACK" -q --size 8000x8000 -o map.png S.SCI B.bathy 2>err.txt &
    pid=$!
    if await '.map.png.*'; then
        kill -s "$sig" $pid
        wait $pid
        status=$?
        check "-o FILE, SIG$sig: status $status, not $((128 + num))" [ $status -eq $((128 + num)) ]
        check "-o FILE, SIG$sig: left $(left_in .)" [ -z "$(left_in .)" ]
        check "-o FILE, SIG$sig: the old file changed" [ "$(cat map.png)" = old ]
    else
        fail "-o FILE, SIG$sig: no temporary file appeared"
        kill $pid
        wait $pid
    fi

    # Standard output to a reader that holds the pipe and never reads: the
    # page (more than a pipe holds) waits whole in the scratch folder.
    rm -f out.fifo
    mkfifo out.fifo
    exec 3<>out.fifo
    env --default-signal "$TRACK" -q -o - --format html S.SCI B.bathy >out.fifo 2>err.txt 3<&- &
    pid=$!
    if await "$TMPDIR/track.*/out.html"; then
        sleep 0.2
        kill -s "$sig" $pid
        wait $pid
        status=$?
        check "-o -, SIG$sig: status $status, not $((128 + num))" [ $status -eq $((128 + num)) ]
        check "-o -, SIG$sig: left in \$TMPDIR: $(left_in tmp)" [ -z "$(left_in tmp)" ]
    else
        fail "-o -, SIG$sig: no scratch copy appeared ($(cat err.txt))"
        kill $pid
        wait $pid
    fi
    exec 3<&-
    rm -rf tmp/* tmp/.[!.]*
done

# A reader that stops early: the closed pipe ends the run.
for format in kml html; do
    env --default-signal sh -c '"$1" -q -o - --format "$2" S.SCI B.bathy 2>err.txt; echo $? >status.txt' sh \
        "$TRACK" "$format" | head -c 10 >head.txt
    check "-o - | head, $format: status $(cat status.txt), not 141" [ "$(cat status.txt)" = 141 ]
    check "-o - | head, $format: 10 bytes" [ "$(wc -c <head.txt)" -eq 10 ]
    check "-o - | head, $format: left in \$TMPDIR: $(left_in tmp)" [ -z "$(left_in tmp)" ]
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
