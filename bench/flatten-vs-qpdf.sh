#!/usr/bin/env bash
# Flattening every comment of big200k.pdf (160,000 comments, given appearances and saved whole by
# the benchmark first, outside its timing) next to qpdf flattening the same file in the same run:
#   folvex_bench_flatten_which                      open, flatten_which of every page, whole save
#   qpdf --flatten-annotations=all IN OUT           best wall time of RUNS runs
#   bench/flatten-vs-qpdf.sh [path/to/folvex_bench_flatten_which] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_flatten_which}
runs=${2:-3}
for tool in qpdf /usr/bin/time; do
  command -v $tool >/dev/null || { echo "flatten-vs-qpdf: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "flatten-vs-qpdf: build $bench first (Release)" >&2; exit 1; }
bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
"$bench" --benchmark_counters_tabular=true
input=$inputs/big200k-appearances.pdf
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
best=""
for _ in $(seq "$runs"); do
  /usr/bin/time -f '%e' -o "$out/time.txt" qpdf --flatten-annotations=all "$input" "$out/flat.pdf" \
    || [ $? -eq 3 ]  # 3: finished with warnings
  t=$(cat "$out/time.txt")
  if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
done
echo "qpdf --flatten-annotations=all big200k-appearances.pdf: best ${best} s of $runs"
