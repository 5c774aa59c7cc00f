#!/usr/bin/env bash
# The page canvas's frame with the measure tool hovering over a page of 100,000 drawn segments,
# the pointer moving: snapping on (all four targets) and off, next to the application's frame
# with the same page and the select tool and the window shell's bare frame, in the same run
# (folvex_bench_measure_hover, on a private virtual display with the software GL driver). Read
# app_p99_ms: the hover with snapping on against the document frame (at most 1.5 times) and
# against snapping off (at most 1.1 times).
#   bench/measure-hover.sh [build folder]   (a Release build is the fair comparison)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
[ -x "$build/bench/folvex_bench_measure_hover" ] || { echo "measure-hover: build $build/bench/folvex_bench_measure_hover first" >&2; exit 1; }
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
  "$build/bench/folvex_bench_measure_hover" --benchmark_counters_tabular=true
