#!/usr/bin/env bash
# The application's frame with the select tool hovering and then dragging a comment, then with
# the Comments panel open (sorted by author, searched), on a page of
# 50,000 comments and on a page of one, next to the window shell's bare frame, on a private
# virtual display with the software GL driver, in the same run.
# Usage: bench/comment-frame.sh <build folder> [Google Benchmark options]  (a Release build is the
# fair comparison; on a busy machine --benchmark_repetitions=3 gives medians)
set -euo pipefail
build=${1:?build folder}
shift
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/bench/folvex_bench_comment_frame" "$@"
