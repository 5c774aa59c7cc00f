#!/usr/bin/env bash
# Find's counter settling on text1500.pdf next to pdftotext | grep -c in the same run, on a
# private virtual display with the software GL driver.
# Usage: bench/find-vs-pdftotext.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
FOLVEX_BENCH_INPUTS="$inputs" LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
  "$build/bench/folvex_bench_find"
