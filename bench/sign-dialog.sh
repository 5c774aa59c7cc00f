#!/usr/bin/env bash
# Frames of the sign dialog while its worker opens a 600,000-round ID file, beside idle frames
# of the same dialog in the same run (folvex_bench_sign_dialog): opening_max_ms should stay
# under limit_ms, 1.2 times the idle frames' median. Pin it to one free processor, as the worker
# then competes with the frames for it:
#   taskset -c 11 bench/sign-dialog.sh [path/to/folvex_bench_sign_dialog] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_sign_dialog}
runs=${2:-3}
[ -x "$bench" ] || { echo "sign-dialog: no $bench (a Release build)" >&2; exit 1; }
"$bench" --benchmark_counters_tabular=true --benchmark_repetitions="$runs"
