#!/usr/bin/env bash
# The application's full frame (one document, the palette open) next to the window shell's bare
# frame, on a private virtual display with the software GL driver, in the same run.
# Usage: bench/app-frame.sh <build folder>  (a Release build is the fair comparison)
# The print dialog's frames: their p99_ms at most 1.3 × the p99_ms of the same document's
# frames without a dialog (the *NoDialog rows), inputs from ../shared/bench/make-inputs.sh.
set -euo pipefail
build=${1:?build folder}
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/bench/folvex_bench_app_frame"
