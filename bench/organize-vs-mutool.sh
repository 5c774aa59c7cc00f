#!/usr/bin/env bash
# The organiser grid on text1500.pdf: scrolling frame times and the thumbnails after a jump,
# next to mutool draw of the same pages at the thumbnail scale in the same run, on a private
# virtual display with the software GL driver.
# Usage: bench/organize-vs-mutool.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
FOLVEX_BENCH_INPUTS="$inputs" LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
  "$build/bench/folvex_bench_organize_grid"
