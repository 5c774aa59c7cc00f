#!/usr/bin/env bash
# One comment added through the session to big200k.pdf (160,000 comments; the apply and the
# refresh that re-reads every summary and re-forms the display bytes) next to qpdf reading the
# same file's objects as JSON in the same run:
#   qpdf --json=2 --json-key=qpdf big200k.pdf        best wall time of RUNS runs
#   folvex_bench_comment_apply                        the benchmark (opening not timed)
#   bench/comment-apply-vs-qpdf.sh [path/to/folvex_bench_comment_apply] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_comment_apply}
runs=${2:-3}
for tool in qpdf /usr/bin/time; do
  command -v $tool >/dev/null || { echo "comment-apply-vs-qpdf: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "comment-apply-vs-qpdf: build $bench first (Release)" >&2; exit 1; }
bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
input=$inputs/big200k.pdf
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
best=""
for _ in $(seq "$runs"); do
  /usr/bin/time -f '%e' -o "$out/time.txt" qpdf --json=2 --json-key=qpdf "$input" >/dev/null
  t=$(cat "$out/time.txt")
  if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
done
echo "qpdf --json=2 --json-key=qpdf big200k.pdf: best ${best} s of $runs"
"$bench" --benchmark_counters_tabular=true
