#!/bin/sh
# The same picture in every format: a portrait and a landscape map are
# written as EPS, PDF, SVG and PNG; each is read back by its own consumer
# (Ghostscript, poppler's pdftoppm, librsvg's rsvg-convert; the PNG as
# written) at 144 pixels per inch, the landscape EPS turned upright the way
# it lies on its paper, and each picture is compared with the EPS.
# Usage: formats_test.sh <track-binary> <source-dir>
set -u

TEST_NAME=formats
. "$(dirname "$0")/harness.sh"

need_tools gs pdftoppm pdfinfo rsvg-convert convert compare identify

R=144
# Share of pixels, in per mille, whose colours differ by more than 20 per
# cent after a one-pixel blur.
#
# Threshold 2.5 per mille: the renderers differ only along edges (cairo and
# poppler anti-alias lines and place the frame bars' edges up to a pixel
# apart from Ghostscript): on the sample map PDF, PNG and SVG 0.0 per mille
# with the shading as a picture of the cells (PDF 1.4, PNG 0.1, SVG 0.0 with
# it as rectangles). A map that lacks its 30 dive labels differs by 3.7, one with every
# other arrow left out by 7.7, the small landscape map without its last dive
# (a slightly other extent) by 17.7, and a page turned the wrong way by
# hundreds: the threshold lies below every real change of the picture.
LIMIT_TENTHS=25
differing_tenths() {
    convert "$1" -blur 0x1 "$WORK/a.png"
    convert "$2" -blur 0x1 "$WORK/b.png"
    size=$(identify -format '%w %h' "$WORK/a.png")
    n=$(compare -metric AE -fuzz 20% "$WORK/a.png" "$WORK/b.png" null: 2>&1)
    case $n in
    *[!0-9]*) echo 100000 ;;  # sizes differ: compare says so in words
    *) echo "$size $n" | awk '{ printf "%d\n", $3 * 10000 / ($1 * $2) }' ;;
    esac
}

# name, input folder, page width and height in inches, an option that
# changes the picture a little, options
check_case() {
    name=$1
    dir=$2
    pw=$3
    ph=$4
    change=$5
    shift 5
    w=$((pw * R))
    h=$((ph * R))
    out=$WORK/$name
    mkdir -p "$out"
    for ext in eps pdf svg; do
        (cd "$dir" && "$TRACK" "$@" -o "$out/map.$ext" >/dev/null) || fail "$name: no $ext written"
    done
    (cd "$dir" && "$TRACK" "$@" --fit page --size "${w}x$h" -o "$out/map.png" >/dev/null) || fail "$name: no png written"
    (cd "$dir" && "$TRACK" "$@" $change --fit page --size "${w}x$h" -o "$out/changed.png" >/dev/null) ||
        fail "$name: no png written"

    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r$R -dGraphicsAlphaBits=4 -dDEVICEWIDTHPOINTS=576 \
        -dDEVICEHEIGHTPOINTS=720 -dFIXEDMEDIA -sOutputFile="$out/eps.png" "$out/map.eps" ||
        fail "$name: Ghostscript cannot render the EPS"
    # A landscape page lies on the paper a quarter turn counter-clockwise.
    [ "$pw" -gt "$ph" ] && convert "$out/eps.png" -rotate 90 "$out/eps.png"
    pdfinfo "$out/map.pdf" | grep -q "Page size: *$((pw * 72)) x $((ph * 72)) pts" ||
        fail "$name: the PDF page is not $pw x $ph inches"
    pdftoppm -r $R -singlefile -png "$out/map.pdf" "$out/pdf" || fail "$name: poppler cannot render the PDF"
    rsvg-convert -d $R -p $R "$out/map.svg" -o "$out/svg.png" || fail "$name: librsvg cannot render the SVG"

    for pic in pdf svg map; do
        t=$(differing_tenths "$out/eps.png" "$out/$pic.png")
        echo "$name: $pic differs from the EPS in $t tenths of a per mille of its pixels"
        if [ "$t" -le $LIMIT_TENTHS ]; then passed=$((passed + 1)); else fail "$name: $pic is not the EPS picture"; fi
    done
    # The comparison sees a real change.
    t=$(differing_tenths "$out/eps.png" "$out/changed.png")
    echo "$name: the map with $change differs in $t tenths of a per mille"
    if [ "$t" -gt $LIMIT_TENTHS ]; then passed=$((passed + 1)); else fail "$name: $change goes unseen"; fi
}

cp "$SRC/data/sample.SCI" "$SRC/data/sample.bathy" "$WORK/"
check_case portrait "$WORK" 8 10 "--label-every 0" --dives 1,150 sample.SCI sample.bathy
check_case landscape "$SRC/tests/fixtures/golden/landscape" 10 8 "--dives 1,11" --dives 1,12 --scale 1 --label-every 3 \
    mission.SCI mission.bathy

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
