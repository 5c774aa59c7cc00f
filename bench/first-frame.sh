#!/usr/bin/env bash
# Start-up time of folvex next to a bare window-shell program, on a private virtual display with
# the software GL driver, in the same run.
# Usage: bench/first-frame.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
LIBGL_ALWAYS_SOFTWARE=1 FOLVEX_LOG=off xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/bench/folvex_bench_first_frame"
