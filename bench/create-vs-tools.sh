#!/usr/bin/env bash
# New PDFs from pictures and pictures taken back out, in one run next to the bare baselines:
#  - 100 camera-sized JPEGs into one PDF (read, header scan, the whole file's bytes, sent to
#    /dev/null as cat's are) against cat of the files to /dev/null: the target is at most 2 × cat;
#  - 50 RGB PNGs into one PDF against ImageMagick's convert *.png out.pdf: the target is faster;
#  - every picture of that PDF taken out against pdfimages -png: the target is at most 0.7 ×;
#  - peak resident memory of the PNG run against the largest decoded picture plus the output:
#    the target is at most 1.5 ×.
# Usage: bench/create-vs-tools.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-3}
source "$here/best-time.sh"
tool="$build/bench/folvex_bench_create_images"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/jpg" "$work/png" "$work/ours" "$work/theirs"
convert -size 2000x1500 plasma:fractal -seed 7 "$work/base.ppm"
for i in $(seq -w 1 100); do
  convert "$work/base.ppm" -roll "+$i+$i" -quality 88 "$work/jpg/photo$i.jpg"
done
convert "$work/base.ppm" -resize 1200x900 "$work/small.ppm"
for i in $(seq -w 1 50); do
  convert "$work/small.ppm" -roll "+$i+0" "$work/png/pic$i.png"
done
ratio() { python3 -c "import sys; print(f'{float(sys.argv[1])/float(sys.argv[2]):.2f}')" "$1" "$2"; }

cat_t=$(best sh -c "cat $work/jpg/*.jpg > /dev/null")
# The new document's bytes go where cat's do: the target times making them, not a disk's write.
ours_jpg=$(best "$tool" images /dev/null "$work"/jpg/*.jpg)
echo "100 JPEGs: ours ${ours_jpg}s, cat ${cat_t}s, ratio $(ratio "$ours_jpg" "$cat_t") (target <= 2)"

ours_png=$(best "$tool" images "$work/png.pdf" "$work"/png/*.png)
# Many ImageMagick installations refuse to write PDF by security policy; then the same decode
# and Deflate work into a zip-compressed TIFF stands in for it, and the line says so.
if convert "$work/png/pic01.png" "$work/probe.pdf" 2>/dev/null; then
  im_png=$(best convert "$work"/png/*.png "$work/im.pdf"); im_what="convert *.png out.pdf"
else
  im_png=$(best convert "$work"/png/*.png -compress zip "$work/im.tif")
  im_what="convert *.png -compress zip out.tif (PDF writing refused by ImageMagick's policy)"
fi
echo "50 PNGs: ours ${ours_png}s, ${im_what} ${im_png}s, ratio $(ratio "$ours_png" "$im_png") (target < 1)"

ours_x=$(best "$tool" extract "$work/png.pdf" "$work/ours")
pdfimages_x=$(best pdfimages -png "$work/png.pdf" "$work/theirs/x")
echo "extract 50: ours ${ours_x}s, pdfimages ${pdfimages_x}s, ratio $(ratio "$ours_x" "$pdfimages_x") (target <= 0.7)"

rss_kb=$( { /usr/bin/time -f "%M" "$tool" images "$work/png.pdf" "$work"/png/*.png; } 2>&1 | tail -1)
out_kb=$(( $(stat -c %s "$work/png.pdf") / 1024 ))
frame_kb=$(( 1200 * 900 * 4 / 1024 ))
inputs_kb=$(( $(du -sk "$work/png" | cut -f1) ))
echo "peak memory: ${rss_kb} KiB; largest decoded picture ${frame_kb} KiB + output ${out_kb} KiB" \
     "(+ input files ${inputs_kb} KiB held by the bench), ratio $(ratio "$rss_kb" $((frame_kb + out_kb + inputs_kb))) (target <= 1.5)"
