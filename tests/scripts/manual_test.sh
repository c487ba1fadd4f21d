#!/bin/sh
# The options and formats the program's --help lists are the ones its
# manual page (docs/track.1), the README's option table and the bash
# completion (packaging/track.bash-completion) know, both ways; the manual
# page formats without a warning; the completion offers the right words
# for each place on the command line.
# Usage: manual_test.sh <track-binary> <source-dir>
set -u

TEST_NAME=manual
. "$(dirname "$0")/harness.sh"

need_tools bash
MAN=$SRC/docs/track.1
COMPLETION=$SRC/packaging/track.bash-completion
cd "$WORK" || exit 1

"$TRACK" --help >help.txt 2>&1 || fail "track --help failed: $(cat help.txt)"
[ -s help.txt ] || fail "track --help printed nothing"

# Option names, one a line, sorted: from the help, the lines that begin
# with an option (-o,--output FILE ...; -h, --help ...).
grep -oE '^ +-[a-zA-Z0-9-]+(, ?-[a-zA-Z0-9-]+)*' help.txt | grep -oE -- '-[a-zA-Z0-9-]+' | sort -u >help.opts
# From the manual page: the tags (the line after .TP) of its OPTIONS section.
sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$MAN" | sed -n '/^\.TP/{n;p;}' | sed -e 's/\\-/-/g' -e 's/\\f[BIPR]//g' |
    grep -oE -- '(^|[ ,"])-{1,2}[a-zA-Z][a-zA-Z0-9-]*' | grep -oE -- '-.*' | sort -u >man.opts
# From the README: the first column of the table of options.
sed -n '/^| option | meaning | default |$/,/^$/p' "$SRC/README.md" | awk -F'|' 'NR > 2 { print $2 }' |
    grep -oE -- '`-{1,2}[a-zA-Z][a-zA-Z0-9-]*' | tr -d '`' | sort -u >readme.opts
# From the completion: what it offers after a lone dash.
complete_words() {  # the words of the command line, the last one being completed
    bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _track
             ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"' sh "$COMPLETION" "$@" | sort
}
complete_words track - | sort -u >completion.opts

for other in man readme completion; do
    missing=$(comm -23 help.opts $other.opts | tr '\n' ' ')
    extra=$(comm -13 help.opts $other.opts | tr '\n' ' ')
    check "$other: lacks options of --help: $missing" [ -z "$missing" ]
    check "$other: has options --help does not list: $extra" [ -z "$extra" ]
done

# The formats: the extensions of the help's FORMATS list are the manual
# page's FORMATS entries, the values the completion offers for --format,
# and all named in the README's row of -o.
grep -oE '^ +\.[a-z0-9]+ ' help.txt | tr -d ' ' | sort -u >help.formats
sed -n '/^\.SH FORMATS/,/^\.SH /p' "$MAN" | sed -n '/^\.TP/{n;p;}' | sed -n 's/^\.B \(\.[a-z0-9]*\)$/\1/p' |
    sort -u >man.formats
check "manual page FORMATS differ from --help: $(comm -3 help.formats man.formats | tr -d '\t' | tr '\n' ' ')" \
    cmp -s help.formats man.formats
complete_words track --format '' | sed 's/^/./' >completion.formats
check "completion of --format differs from --help's formats: $(comm -3 help.formats completion.formats | tr '\n' ' ')" \
    cmp -s help.formats completion.formats
readme_output=$(grep -E '^\| `-o FILE`' "$SRC/README.md")
for f in $(cat help.formats); do
    check "README's -o row lacks $f" sh -c 'printf "%s" "$1" | grep -qF "\`$2\`"' sh "$readme_output" "$f"
done

# The manual page formats without a warning from man or groff.
if command -v man >/dev/null 2>&1; then
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$MAN" >man.out 2>man.err
    check "man reports on docs/track.1: $(head -n 5 man.err)" [ ! -s man.err ]
fi

# The completion at each place: a table of the words before the cursor,
# the word under it, and what must be offered (a pattern the sorted,
# space-joined offer must match).
mkdir -p files/mission && cd files && touch mission/p1040001.nc sample.SCI sample.bathy map.pdf
while IFS='|' read -r words want; do
    got=$(eval "complete_words $words" | tr '\n' ' ')
    case $got in
    $want) pass ;;
    *) fail "completing \"$words\": offered \"$got\", not \"$want\"" ;;
    esac
done <<'EOF'
track --orientation ''|auto landscape portrait 
track --orientation p|portrait 
track --fit ''|map page 
track --fit = m|map 
track --fit =|map page 
track --extent ''|dives mission 
track --extent = m|mission 
track --jobs ''|
track --e|--each-dive --extent 
track --format g|geojson 
track --format = w|webp 
track --dives ''|
track --size 8|
track --ou|--output 
track --s|--scale --sensor-cache --size --skip --smooth 
track --sensor-cache m|mission 
track -o m|map.pdf mission 
track --output sample.|sample.SCI sample.bathy 
track --dives 1,5 sam|sample.SCI sample.bathy 
track sample.SCI m|map.pdf mission 
EOF

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
