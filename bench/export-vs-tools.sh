#!/usr/bin/env bash
# Page export to PNG at 150 dpi (one job thread) next to mutool draw and pdftoppm writing PNG
# files of the same 50 pages, in one run.
# Usage: bench/export-vs-tools.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
FOLVEX_BENCH_INPUTS="$inputs" "$build/bench/folvex_bench_export_image"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
time_it() {
  local label=$1; shift
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  python3 -c "import sys; s=float(sys.argv[2])-float(sys.argv[1]); print(f'{sys.argv[3]}: {50/s:.1f} pages/s ({1000*s/50:.1f} ms a page)')" "$start" "$end" "$label"
}
time_it "mutool draw -r 150 (PNG)" mutool draw -q -r 150 -o "$out/m%d.png" "$inputs/text1500.pdf" 1-50
time_it "pdftoppm -png -r 150" pdftoppm -png -r 150 -f 1 -l 50 "$inputs/text1500.pdf" "$out/p"
