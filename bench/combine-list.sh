#!/usr/bin/env bash
# The Combine tab's list view with 1,000 staged rows scrolled and a Pages field typed into, and
# 100 locked inputs unlocked with one password, next to the window shell's bare frame, on a
# private virtual display with the software GL driver, in the same run.
# Usage: bench/combine-list.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
  "$build/bench/folvex_bench_combine_list" --benchmark_counters_tabular=true
