#!/usr/bin/env bash
# The print document of text1500.pdf, four pages per sheet, written whole, next to qpdf doing the
# same decoding and Deflate work on the same file in the same run:
#   qpdf --recompress-flate --compression-level=6 in out.pdf   (starting and parsing included)
# then folvex_bench_impose (opening, layout, forms, writing), and the ratio of the best times.
#   bench/impose-vs-qpdf.sh [path/to/folvex_bench_impose] [RUNS]
# The program should come from a Release build (default build/release); inputs are made by
# ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_impose}
runs=${2:-3}
command -v qpdf >/dev/null || { echo "impose-vs-qpdf: qpdf is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "impose-vs-qpdf: no benchmark program at $bench" >&2; exit 1; }

bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
input=$inputs/text1500.pdf

source "$here/best-time.sh"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

q=$(best qpdf --recompress-flate --compression-level=6 "$input" "$out/q.pdf")
ours=$("$bench" --benchmark_repetitions="$runs" --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"BM_ImposeFourUp\/real_time"/ { t = $3 / 1000; if (best == "" || t < best) best = t }
           END { printf "%.3f", best }')
printf '%-52s %8s\n' "writer" "best s"
printf '%-52s %8s\n' "qpdf --recompress-flate --compression-level=6" "$q"
printf '%-52s %8s\n' "folvex impose, 4 pages per sheet, written whole" "$ours"
awk -v a="$ours" -v b="$q" 'BEGIN { printf "ratio (folvex / qpdf): %.2f x (target at most 1.0 x)\n", a / b }'
