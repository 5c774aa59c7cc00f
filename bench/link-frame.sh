#!/usr/bin/env bash
# The page canvas's frame with the link tool over a page of 5,000 links and the pointer moving
# over them, next to the same page with the select tool and the window shell's bare frame
# (folvex_bench_link_frame, on a private virtual display with the software GL driver). The peer
# is the 16.7 ms of a 60 Hz frame, printed by the bench as frame_60hz_ms.
#   bench/link-frame.sh [build folder]   (a Release build is the fair comparison)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
[ -x "$build/bench/folvex_bench_link_frame" ] || { echo "link-frame: build $build/bench/folvex_bench_link_frame first" >&2; exit 1; }
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
  "$build/bench/folvex_bench_link_frame" --benchmark_counters_tabular=true
