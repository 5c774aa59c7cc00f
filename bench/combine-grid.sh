#!/usr/bin/env bash
# The Combine tab's grid view with 500 three-page parts of text1500.pdf at page size 1 in a
# 1920 × 1200 window, on a private virtual display with the software GL driver: the time until
# every visible card shows its thumbnail, next to mutool drawing the same first pages at the
# card's size (132 × 171 pixels) one after another in the same run; and the grid scrolled from
# top to bottom (frame times, the card textures against their budget), beside the bare window
# and a still grid of 5 and of 500 cards.
# Usage: bench/combine-grid.sh <build folder>  (a Release build is the fair comparison); inputs
# are made by ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs).
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/parts"
qpdf --split-pages=3 "$inputs/text1500.pdf" "$work/parts/part-%d.pdf"
FOLVEX_COMBINE_PARTS="$work/parts" FOLVEX_COMBINE_VISIBLE="$work/visible.txt" \
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
  "$build/bench/folvex_bench_combine_grid" --benchmark_counters_tabular=true
count=$(wc -l < "$work/visible.txt")
start=$(date +%s.%N)
while read -r part; do
  mutool draw -q -w 132 -h 171 -o "$work/page.png" "$part" 1
done < "$work/visible.txt"
end=$(date +%s.%N)
echo "mutool draw of the same $count first pages at 132 x 171: $(echo "($end - $start) * 1000" | bc) ms"
