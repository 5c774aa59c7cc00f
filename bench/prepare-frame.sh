#!/usr/bin/env bash
# The page canvas's frame while a form of 20,000 fields is prepared, with a page of 2,000 of its
# widgets on screen and the pointer moving over them, next to the same page being filled and the
# window shell's bare frame (folvex_bench_prepare_frame, on a private virtual display with the
# software GL driver), and mutool drawing that page in the same run (best processor time of RUNS).
#   bench/prepare-frame.sh [build folder] [RUNS]   (a Release build is the fair comparison)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
runs=${2:-5}
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
command -v mutool >/dev/null || { echo "prepare-frame: mutool is not installed" >&2; exit 1; }
[ -x "$build/bench/folvex_bench_prepare_frame" ] || { echo "prepare-frame: build $build/bench/folvex_bench_prepare_frame first" >&2; exit 1; }
[ -f "$inputs/forms-grid-2000.pdf" ] || python3 "$here/make_forms.py" "$inputs"
best=
for _ in $(seq "$runs"); do
  t=$( { /usr/bin/time -f "%U %S" mutool draw -q -o /dev/null -F png -r 96 "$inputs/forms-grid-2000.pdf" 1 >/dev/null 2>/dev/null; } 2>&1 | tail -1 | awk '{printf "%.0f", ($1 + $2) * 1000}')
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
echo "mutool draw -r 96 forms-grid-2000.pdf page 1: best processor time $best ms of $runs"
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
  "$build/bench/folvex_bench_prepare_frame" --benchmark_counters_tabular=true
