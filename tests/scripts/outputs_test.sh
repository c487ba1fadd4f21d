#!/bin/sh
# Outputs for base stations and scripts: the WebP picture holds the PNG's
# pixels (read back by dwebp); PNG and WebP show the drawing, cropped to
# it, and the drawing is the page picture's; names carry the last dive;
# several outputs come from one read of the mission and replace their old
# files together or not at all; a mission's name of any bytes is valid
# UTF-8 in the files for other programs.
# Usage: outputs_test.sh <track-binary> <source-dir>
set -u

TEST_NAME=outputs
. "$(dirname "$0")/harness.sh"

need_tools dwebp convert compare identify pdfinfo pdftoppm strace xmllint ogrinfo iconv

cd "$WORK" || exit 1
cp "$SRC/data/sample.SCI" S.SCI
cp "$SRC/data/sample.bathy" B.bathy
run() { "$TRACK" "$@" >"$WORK/out" 2>&1; }

# The share of differing pixels as the formats test counts it (tenths of
# a per mille after a one-pixel blur, 20 per cent fuzz), and its limit.
LIMIT_TENTHS=25
differing_tenths() {
    convert "$1" -blur 0x1 "$WORK/a.png"
    convert "$2" -blur 0x1 "$WORK/b.png"
    size=$(identify -format '%w %h' "$WORK/a.png")
    n=$(compare -metric AE -fuzz 20% "$WORK/a.png" "$WORK/b.png" null: 2>&1)
    case $n in
    *[!0-9]*) echo 100000 ;;
    *) echo "$size $n" | awk '{ printf "%d\n", $3 * 10000 / ($1 * $2) }' ;;
    esac
}
# The box of the non-white pixels: "W H X Y" (ImageMagick's trim).
ink_box() { convert "$1" -trim -format '%w %h %X %Y' info: | tr -d '+'; }

# --- WebP: the PNG's pixels, whatever the fit and size.
for opts in "" "--fit page" "--size 500x700"; do
    # shellcheck disable=SC2086
    run $opts -o m.png -o m.webp S.SCI B.bathy || fail "webp $opts: run failed: $(cat err)"
    dwebp -quiet m.webp -o webp.png || fail "webp $opts: dwebp cannot read it"
    n=$(compare -metric AE m.png webp.png null: 2>&1)
    check "webp $opts: $n pixels differ from the PNG" [ "$n" = 0 ]
done

# --- Cropping: the drawing reaches two opposite edges (within 3 %) and is
# the page picture's drawing.
for size in 1058x894 1200x800 700x1000; do
    run --size "$size" -o crop.png S.SCI B.bathy || fail "crop $size: run failed"
    set -- $(identify -format '%w %h' crop.png) $(ink_box crop.png)
    W=$1 H=$2 w=$3 h=$4 x=$5 y=$6
    check "crop $size: the picture is ${W}x$H" [ "${W}x$H" = "$size" ]
    lr=$(awk -v W="$W" -v w="$w" -v x="$x" 'BEGIN { print (x <= 0.03 * W && W - x - w <= 0.03 * W) }')
    tb=$(awk -v H="$H" -v h="$h" -v y="$y" 'BEGIN { print (y <= 0.03 * H && H - y - h <= 0.03 * H) }')
    check "crop $size: ink ${w}x$h+$x+$y reaches no two opposite edges" [ "$lr$tb" != 00 ]
done
# Both drawn large, cut to their ink and brought to one size: resampling
# to half the size leaves only the renderings' differences.
run --size 2400x3000 --fit page -o page.png S.SCI B.bathy || fail "page picture: run failed"
run --size 2116x1788 -o crop.png S.SCI B.bathy
run --size 2116x1788 --label-every 0 -o changed.png S.SCI B.bathy
convert crop.png -trim +repage -resize 50% crop_ink.png
set -- $(identify -format '%w %h' crop_ink.png)
convert changed.png -trim +repage -resize "${1}x$2!" changed_ink.png
convert page.png -trim +repage -resize "${1}x$2!" page_ink.png
t=$(differing_tenths crop_ink.png page_ink.png)
echo "crop: the cropped drawing differs from the page's in $t tenths of a per mille"
check "crop: the cropped drawing is not the page's ($t)" [ "$t" -le $LIMIT_TENTHS ]
t=$(differing_tenths changed_ink.png page_ink.png)
check "crop: a map without labels goes unseen ($t)" [ "$t" -gt $LIMIT_TENTHS ]

# PDF: the page by default, the drawing with --fit map.
run -o page.pdf -o fit.pdf --fit map S.SCI B.bathy || fail "pdf fit: run failed"
run -o page.pdf S.SCI B.bathy
check "pdf: the default page is not 8 x 10 inches" sh -c 'pdfinfo page.pdf | grep -q "Page size: *576 x 720 pts"'
check "pdf --fit map: the page is not smaller than the page" sh -c '! pdfinfo fit.pdf | grep -q "Page size: *576 x 720 pts"'
pdftoppm -r 72 -singlefile -png fit.pdf fit
set -- $(identify -format '%w %h' fit.png) $(ink_box fit.png)
check "pdf --fit map: margin beyond 3 % (${3}x$4+$5+$6 in ${1}x$2)" \
    [ "$(awk -v W="$1" -v H="$2" -v w="$3" -v h="$4" -v x="$5" -v y="$6" \
        'BEGIN { print ((x <= 0.03 * W && W - x - w <= 0.03 * W) || (y <= 0.03 * H && H - y - h <= 0.03 * H)) }')" = 1 ]

# --- Names after the last dive, lowered to the file's count.
mkdir plots
for c in "1,42 plots/dv%04d_track.webp plots/dv0042_track.webp" \
    "1,9999 plots/dv%04d_track.png plots/dv0150_track.png" \
    "3,7 plots/%d%%.csv plots/7%.csv" \
    "1,5 plots/n%09d.eps plots/n000000005.eps"; do
    set -- $c
    run --dives "$1" -o "$2" S.SCI B.bathy
    check "names: --dives $1 -o $2 wrote no $3 ($(ls plots | tr '\n' ' '))" [ -s "$3" ]
done

# --- Several outputs from one read: four outputs open the inputs as often
# as one does (the science file's kind is probed before it is read).
rm -f ./*.png ./*.webp ./*.pdf ./*.eps
opens() {  # file, then the outputs
    f=$1
    shift
    strace -f -qq -e trace=open,openat -o trace.txt "$TRACK" "$@" S.SCI B.bathy >/dev/null 2>&1 ||
        fail "one read: run failed"
    grep -v ENOENT trace.txt | grep -c "\"$f\""
}
for f in S.SCI B.bathy; do
    one=$(opens $f -o one.png)
    four=$(opens $f -o a.png -o a.webp -o a.kml -o a.csv)
    check "one read: $f opened $one times for one output, $four for four" [ "$one" = "$four" ]
done
check "one read: not every output was written" sh -c '[ -s a.png ] && [ -s a.webp ] && [ -s a.kml ] && [ -s a.csv ]'
# The mission files of that run, read by their consumers.
check "kml: xmllint refuses it" xmllint --noout a.kml
layers=$(ogrinfo -ro -q a.kml 2>/dev/null | sed 's/^[0-9]*: //' | tr '\n' ' ')
check "kml: layers are '$layers'" [ "$layers" = "S.SCI Track Currents " ]
rows=$(($(wc -l <a.csv) - 1))
check "csv: $rows rows for the 150 dives" [ "$rows" = 150 ]

# --- A mission's name may hold any byte (the science file's name here:
# stray continuation bytes 80 BF, an overlong '<' C0 BC, a control
# character). The files for other programs hold it as valid UTF-8, one
# U+FFFD for each bad part, and their readers take them.
odd=$(printf 'm\200\277\300\274\001.SCI')
shown=$(printf 'm\357\277\275\357\277\275\357\277\275\357\277\275\357\277\275.SCI')
cp S.SCI "$odd"
run --year 2025 -o odd.kml -o odd.geojson -o odd.csv -o odd.html "$odd" B.bathy || fail "odd name: run failed: $(cat out)"
check "odd name: xmllint refuses the KML" xmllint --noout odd.kml
name=$(xmllint --xpath "string(/*/*[local-name()='Document']/*[local-name()='name'])" odd.kml)
check "odd name: the KML's name is '$name'" [ "$name" = "$shown" ]
layers=$(ogrinfo -ro -q odd.kml 2>/dev/null | sed 's/^[0-9]*: //' | tr '\n' ' ')
check "odd name: the KML's layers are '$layers'" [ "$layers" = "$shown Track Currents " ]
check "odd name: ogrinfo cannot read the GeoJSON" sh -c 'ogrinfo -ro -al -q odd.geojson | grep -q "^  LINESTRING ("'
for f in odd.kml odd.geojson odd.csv odd.html; do
    check "odd name: $f is not UTF-8" iconv -f UTF-8 -t UTF-8 -o /dev/null "$f"
done
# libxml2's HTML parser knows no HTML5 elements, but it checks the encoding.
bad=$(xmllint --html --noout odd.html 2>&1 | grep -c "not proper UTF-8")
check "odd name: xmllint finds the page not UTF-8 $bad times" [ "$bad" = 0 ]
check "odd name: the page's title is not the name's" grep -q "<title>$shown: dives 1" odd.html

# --- KML and GeoJSON as data. GDAL reads the KML's typed fields with the
# table's values (dive 100: a bad current the map leaves out); the GeoJSON
# holds the track's lines, the currents' lines and the newest position.
run -o d.kml -o d.geojson -o d.csv S.SCI B.bathy || fail "data: run failed: $(cat out)"
fields=$(ogrinfo -ro -so d.kml Track | sed -n '/^dive: /,$p' | sed 's/ (.*//' | tr '\n' ' ')
check "data: the KML's typed fields are '$fields'" [ "$fields" = "dive: Integer start_time: String end_time: String start_day: Real end_day: Real start_lat: Real start_lon: Real end_lat: Real \
end_lon: Real distance_km: Real speed_over_ground_cm_s: Real current_east_cm_s: Real current_north_cm_s: Real \
current_speed_cm_s: Real current_towards_deg: Real flag: Integer current: String note: String " ]
dive100=$(ogrinfo -ro -al d.kml Currents | sed -n '/^  dive (Integer) = 100$/,/^  Style/p' | tr '\n' '|')
want='  dive (Integer) = 100|  start_day (Real) = 209.661|  end_day (Real) = 209.715|  start_lat (Real) = 42.96557|'
want=$want'  start_lon (Real) = 10.71129|  end_lat (Real) = 42.96018|  end_lon (Real) = 10.71545|  distance_km (Real) = 0.688|'
want=$want'  speed_over_ground_cm_s (Real) = 14.75|  current_east_cm_s (Real) = -2.9|  current_north_cm_s (Real) = -13.7|'
want=$want'  current_speed_cm_s (Real) = 14|  current_towards_deg (Real) = 192|  flag (Integer) = 9|'
want=$want'  note (String) = bad (flag 9), not used|  Style = @current-bad|'
check "data: the KML's dive 100 reads '$dive100'" [ "$dive100" = "$want" ]
check "data: the CSV's dive 100 is not the KML's" grep -q '^100,,,209.661,209.715,42.96557,10.71129,42.96018,10.71545,0.688,14.75,-2.9,-13.7,14.00,192.0,9,$' d.csv
kinds=$(ogrinfo -ro -al -q d.geojson | sed -n 's/^  kind (String) = //p' | sort | uniq -c | tr -s ' ' | tr '\n' '|')
check "data: the GeoJSON's kinds are '$kinds'" [ "$kinds" = " 148 current| 1 position|" ]
count=$(ogrinfo -ro -al -so d.geojson | sed -n 's/^Feature Count: //p')
check "data: the GeoJSON holds $count features, not 149 + 148 + 1" [ "$count" = 298 ]
check "data: the GeoJSON's newest position is not dive 150's end" \
    sh -c 'ogrinfo -ro -al -q -where "kind = '"'position'"'" d.geojson | grep -q "POINT (11.29691 42.94965)"'

# --- A mission across 180 degrees: the GeoJSON cuts the segment and the
# current line that cross it (RFC 7946) and keeps every longitude within
# -180..180; the KML keeps each line whole, the short way for its viewers.
cp "$SRC/tests/fixtures/sci/dateline_v4.SCI" L.SCI
run --year 2025 -o l.geojson -o l.kml L.SCI B.bathy || fail "180: run failed: $(cat out)"
geometries=$(ogrinfo -ro -al -q l.geojson | grep -E '^  [A-Z]+ ' | sed 's/ (.*//' | tr -d ' ' | tr '\n' ' ')
check "180: the GeoJSON's geometries are '$geometries'" [ "$geometries" = "LINESTRING MULTILINESTRING LINESTRING \
LINESTRING LINESTRING LINESTRING MULTILINESTRING LINESTRING LINESTRING LINESTRING POINT " ]
check "180: the track's cut is not at 180" sh -c 'ogrinfo -ro -al -q l.geojson |
    grep -q "MULTILINESTRING ((179.96 -17.01,180.0 -17.016667),(-180 -17.016667,-179.98 -17.02))"'
outside=$(python3 -c '
import json, sys
def walk(c):
    if isinstance(c[0], (int, float)):
        yield c
    else:
        for x in c:
            yield from walk(x)
doc = json.load(open(sys.argv[1]))
print(sum(1 for f in doc["features"] for p in walk(f["geometry"]["coordinates"])
          if not (-180 <= p[0] <= 180 and -90 <= p[1] <= 90)))' l.geojson)
check "180: $outside GeoJSON positions outside the globe's ranges" [ "$outside" = 0 ]
check "180: xmllint refuses the KML" xmllint --noout l.kml
check "180: the KML's dive 2 is not one line" grep -q '<coordinates>179.96,-17.01 -179.98,-17.02</coordinates>' l.kml
# The newest position with its time; every placemark with its data.
when=$(xmllint --xpath "string(//*[local-name()='Placemark'][*[local-name()='name']='Last position']/*[local-name()='TimeStamp']/*[local-name()='when'])" l.kml)
check "180: the last position's time is '$when'" [ "$when" = 2025-05-31T03:21:36Z ]
n=$(xmllint --xpath "count(//*[local-name()='Placemark'][*[local-name()='ExtendedData']/*[local-name()='SchemaData'][@schemaUrl='#dive']])" l.kml)
check "180: $n placemarks with their data, not 5 + 5 + 1" [ "$n" = 11 ]

# A failing output keeps every old file and leaves no temporary one.
for o in a.png a.webp a.pdf; do echo old > "$o"; done
run -o a.png -o a.webp -o nowhere/b.png -o a.pdf S.SCI B.bathy
rc=$?
check "all or nothing: status $rc for a failing output" [ "$rc" = 1 ]
check "all or nothing: the line is $(cat out)" grep -q "^track: Cannot create nowhere/b.png: " out
for o in a.png a.webp a.pdf; do check "all or nothing: $o was replaced" [ "$(cat $o)" = old ]; done
left=$(ls -A | grep '^\.' || true)
check "all or nothing: temporary files left: $left" [ -z "$left" ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
