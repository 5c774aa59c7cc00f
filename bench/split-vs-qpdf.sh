#!/usr/bin/env bash
# Splitting text1500.pdf every 100 pages into a folder next to qpdf doing the same in the same run:
#   qpdf --split-pages=100 in out/part.pdf    (its time includes starting and parsing the file)
# then folvex_bench_split_files: the engine's parts named and written atomically into a folder
# (the document is opened once, outside the timed part).
#   bench/split-vs-qpdf.sh [path/to/folvex_bench_split_files] [RUNS]
# The program should come from a Release build (default build/release); inputs are made by
# ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_split_files}
runs=${2:-3}
command -v qpdf >/dev/null || { echo "split-vs-qpdf: qpdf is not installed" >&2; exit 1; }

bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
input=$inputs/text1500.pdf

source "$here/best-time.sh"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

t=$(best qpdf --split-pages=100 "$input" "$out/part.pdf")
printf '%-44s %10s %6s\n' "writer" "best s" "files"
printf '%-44s %10s %6s\n' "qpdf --split-pages=100 in out/part.pdf" "$t" "$(ls "$out" | wc -l)"

if [ -x "$bench" ]; then
  "$bench" --benchmark_counters_tabular=true --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true
else
  echo "(no $bench: build folvex_bench_split_files with -DCMAKE_BUILD_TYPE=Release and pass its path)"
fi
