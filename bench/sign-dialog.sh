#!/usr/bin/env bash
# Frames of the sign dialog while its worker opens a 600,000-round ID file, beside idle frames
# of the same dialog in the same run (folvex_bench_sign_dialog). The target: no frame the program
# answers for while the ID opens over limit_ms, 1.2 times the idle frames' median. Give it two
# free processors: the frames run on the first, the worker on the second.
#   taskset -c 9,10 bench/sign-dialog.sh [path/to/folvex_bench_sign_dialog] [RUNS]
# Each run prints its frames sorted out (preempted frames left out and counted, frames that
# waited or faulted always in), the raw and the counted maximum, the idle median and the limit;
# the script fails when a run missed the target. FOLVEX_BENCH_FRAMES_CSV=file keeps every frame.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_sign_dialog}
runs=${2:-3}
[ -x "$bench" ] || { echo "sign-dialog: no $bench (a Release build)" >&2; exit 1; }
status=0
for run in $(seq "$runs"); do
  echo "run $run"
  "$bench" --benchmark_counters_tabular=true || status=$?
done
exit "$status"
