#!/usr/bin/env bash
# The page canvas's frame with the "Edit text & images" tool on the densest page of
# text1500.pdf, next to the same frame with the Select tool, and the tool's first frame after a
# change of the document (folvex_bench_edit_text_frame, on a private virtual display with the
# software GL driver). Inputs: ../shared/bench/make-inputs.sh (FOLVEX_BENCH_INPUTS or
# /tmp/bench-inputs). Targets: the tool's frame at most 1.2 times the Select tool's, the frame
# after a change under 16 ms.
#   bench/edit-text-frame.sh [build folder]   (a Release build is the fair comparison)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
[ -x "$build/bench/folvex_bench_edit_text_frame" ] || { echo "edit-text-frame: build $build/bench/folvex_bench_edit_text_frame first" >&2; exit 1; }
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
  "$build/bench/folvex_bench_edit_text_frame" --benchmark_counters_tabular=true
