#!/usr/bin/env bash
# Text recognition of turned pages beside upright ones, in one run on one processor: 20 pages of
# the short scan of engine/tests/ocr/turned_scans.py upright, the same pages with /Rotate 90 (the
# picture stored turned back) and a landscape scan holding the text turned a quarter. Each file
# is recognised three times, the runs interleaved, and the best of each is compared: the
# /Rotate 90 pages at most 1.1 times the upright pages' time (the sideways scan is shown too).
# Usage: bench/ocr-turned-pages.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
/usr/bin/python3 "$here/../engine/tests/ocr/turned_scans.py" "$out" --bench 20
bench="$build/bench/folvex_bench_ocr_jobs"

declare -A best
for round in 1 2 3; do
  for kind in upright rotate90 sideways90; do
    # The jobs' own seconds (the last field of the bench's line) and their words.
    line=$(taskset -c 0 "$bench" recognize "$out/bench-$kind.pdf" 1)
    took=$(awk '{print $(NF-1)}' <<<"$line")
    echo "round $round, $kind: $line"
    if [[ -z "${best[$kind]:-}" ]] ||
      awk -v a="$took" -v b="${best[$kind]}" 'BEGIN{exit !(a<b)}'; then
      best[$kind]=$took
    fi
  done
done
python3 -c "
import sys
up, r90, side = map(float, sys.argv[1:])
print(f'upright, 20 pages, one processor: {up:.2f} s')
print(f'/Rotate 90: {r90:.2f} s = {r90/up:.2f} x (target 1.1)')
print(f'sideways scan: {side:.2f} s = {side/up:.2f} x')
" "${best[upright]}" "${best[rotate90]}" "${best[sideways90]}"
