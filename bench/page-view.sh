#!/usr/bin/env bash
# The page view's open, scroll and memory figures next to mutool, on a private virtual display
# with the software GL driver, in the same run.
# Usage: bench/page-view.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/bench/folvex_bench_page_view"
