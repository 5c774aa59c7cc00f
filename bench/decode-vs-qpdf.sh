#!/usr/bin/env bash
# Decoding speed of our filters next to qpdf's on the same input.
#   bench/decode-vs-qpdf.sh [BENCH_BINARY] [RUNS]
# BENCH_BINARY is folvex_bench_decode of a Release build (default build/release/bench/...).
# Writes the benchmark's inputs as PDF files, times `qpdf --show-object=3 --filtered-stream-data`
# on each (best of RUNS, default 5; the time includes qpdf's start and its reading of the file),
# then runs the matching benchmarks of folvex_bench_decode. qpdf streams its output through small
# buffers to /dev/null; our decoder returns the whole output in one buffer, so its figure includes
# faulting in that buffer's fresh pages, which dominates on machines where page faults are dear.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/release/bench/folvex_bench_decode}
runs=${2:-5}
[ -x "$bench" ] || { echo "decode-vs-qpdf: no benchmark program at $bench" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "decode-vs-qpdf: qpdf is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-pdf="$work" >/dev/null

for name in content png; do
  file="$work/$name.pdf"
  size=$(qpdf --show-object=3 --filtered-stream-data "$file" | wc -c)
  best=
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    qpdf --show-object=3 --filtered-stream-data "$file" >/dev/null
    end=$(date +%s%N)
    ns=$((end - start))
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  awk -v n="$name" -v s="$size" -v t="$best" \
    'BEGIN { printf "qpdf    %-8s %6.1f MB decoded in %7.1f ms: %7.1f MB/s\n", n, s / 1e6, t / 1e6, s / (t / 1e9) / 1e6 }'
done

"$bench" --benchmark_filter='^(FlateContent|FlatePngPredictor)$' --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { for (i = 1; i <= NF; ++i) if ($i ~ /^bytes_per_second=/) rate = substr($i, 18);
                   sub(/_median/, "", $1);
                   printf "folvex  %-18s %s (median of %s runs)\n", $1, rate, n }' n="$runs"
