#!/usr/bin/env bash
# Decoding every shown string of text1500.pdf next to pdftotext on the same file, in one run.
#   bench/fonts-vs-pdftotext.sh [BENCH_BINARY] [RUNS] [PDF]
# BENCH_BINARY is folvex_bench_fonts_decode of a Release build (default
# build/release/bench/folvex_bench_fonts_decode); PDF defaults to text1500.pdf, made with
# ../shared/bench/make-inputs.sh when missing. pdftotext -raw writes to /dev/null; its time is
# the best of RUNS (default 5) and includes its start and its reading of the file, as DecodeFile
# includes opening the document.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/release/bench/folvex_bench_fonts_decode}
runs=${2:-5}
inputs=${TMPDIR:-/tmp}/bench-inputs
pdf=${3:-$inputs/text1500.pdf}
[ -x "$bench" ] || { echo "fonts-vs-pdftotext: no benchmark program at $bench" >&2; exit 1; }
command -v pdftotext >/dev/null || { echo "fonts-vs-pdftotext: pdftotext is not installed" >&2; exit 1; }
if [ ! -f "$pdf" ]; then "$root/../shared/bench/make-inputs.sh" "$inputs" >/dev/null; fi

pages=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
best=
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  pdftotext -raw "$pdf" /dev/null
  end=$(date +%s%N)
  ns=$((end - start))
  if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
done
awk -v p="${pages:-0}" -v t="$best" -v f="$(basename "$pdf")" \
  'BEGIN { printf "pdftotext -raw  %-14s %5d pages in %8.1f ms: %8.0f pages/s (best of runs)\n", f, p, t / 1e6, p / (t / 1e9) }'

"$bench" --file="$pdf" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  2>/dev/null |
  awk '/_median/ { name = $1; sub(/_median/, "", name); ms = $2;
                   for (i = 1; i <= NF; ++i) if ($i ~ /^(pages_per_s|codes_per_s)=/) rate = $i;
                   printf "folvex %-24s %8.1f ms  %s (median of runs)\n", name, ms, rate }'
