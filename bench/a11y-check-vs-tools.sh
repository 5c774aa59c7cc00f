#!/usr/bin/env bash
# The accessibility check (default options, opening included) next to outside tools reading the
# same files, in one run:
#   big200k.pdf       check against `pdftotext` of the whole file   (target: at most 0.7 ×)
#   the nested forms  check against `qpdf --check`, which reads each form once (at most 1 ×)
#   bench/a11y-check-vs-tools.sh [BENCH_BINARY] [RUNS]
# BENCH_BINARY is folvex_bench_a11y_check of a Release build (default
# build/rel/bench/folvex_bench_a11y_check). Tool times are the best of RUNS (default 5) and
# include their start; ours are the medians of RUNS repetitions.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/rel/bench/folvex_bench_a11y_check}
runs=${2:-5}
[ -x "$bench" ] || { echo "a11y-check-vs-tools: no benchmark program at $bench" >&2; exit 1; }
for tool in pdftotext qpdf; do
  command -v "$tool" >/dev/null || { echo "a11y-check-vs-tools: $tool is not installed" >&2; exit 1; }
done
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
[ -f "$inputs/big200k.pdf" ] || "$root/../shared/bench/make-inputs.sh" "$inputs" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-nested="$work/nested.pdf"
. "$root/bench/best-time.sh"

text=$(best pdftotext "$inputs/big200k.pdf" /dev/null)
check=$(best qpdf --check "$work/nested.pdf")
ours=$(FOLVEX_BENCH_INPUTS="$inputs" "$bench" --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { sub(/_median/, "", $1); sub(/\/.*/, "", $1); printf "%s=%.6f ", $1, $2 / 1000 }')
big=$(echo "$ours" | tr ' ' '\n' | awk -F= '$1 == "CheckBig200k" { print $2 }')
nested=$(echo "$ours" | tr ' ' '\n' | awk -F= '$1 == "CheckNestedForms" { print $2 }')
awk -v a="$big" -v b="$text" 'BEGIN { printf "big200k.pdf: check %.3f s, pdftotext %.3f s: %.3f x (target <= 0.7)\n", a, b, a / b }'
awk -v a="$nested" -v b="$check" 'BEGIN { printf "nested forms: check %.5f s, qpdf --check %.5f s: %.3f x (target <= 1)\n", a, b, a / b }'
