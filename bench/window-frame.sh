#!/usr/bin/env bash
# Frame cost of the window shell on a private virtual display with the software GL driver: the
# 200-widget scene and the bare clear-and-swap frame are measured in the same run.
# Usage: bench/window-frame.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/bench/folvex_bench_window_frame"
