#!/usr/bin/env bash
# Times pdfinfo and `mutool draw` of page 1 at 96 dpi on text1500.pdf and big200k.pdf (made by
# ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS, default /tmp/bench-inputs, when
# missing), then runs
# folvex_bench_engine_open on the same files, so both sets of figures come from one run: repeated
# openings in one process, and the first opening in fresh processes.
#   bench/engine-open-vs-pdfinfo.sh [path/to/folvex_bench_engine_open]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/devI-rel/bench/folvex_bench_engine_open}
runs=${RUNS:-5}

bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null

source "$here/best-time.sh"

printf '%-14s %10s %14s\n' file "pdfinfo s" "mutool p1 s"
for f in text1500.pdf big200k.pdf; do
  printf '%-14s %10s %14s\n' "$f" "$(best pdfinfo "$inputs/$f")" \
    "$(best mutool draw -q -r 96 -o /dev/null "$inputs/$f" 1)"
done

if [ -x "$bench" ]; then
  echo
  "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  # The first opening in a fresh process also pays for memory the process has never touched.
  echo
  echo "first opening of big200k.pdf in a fresh process, $runs processes:"
  for _ in $(seq "$runs"); do
    # Only a failure's reason is shown of what goes to standard error (the run's context).
    "$bench" --benchmark_filter=big200k --benchmark_min_time=0.001 \
      2> >(grep '^folvex_bench_engine_open:' >&2) |
      awk '/^BM_/ {print "  " $2 " " $3}'
  done
else
  echo "(no $bench: build it with -DCMAKE_BUILD_TYPE=Release and pass its path)"
fi
