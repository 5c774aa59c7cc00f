#!/usr/bin/env bash
# Page text of all 1,500 pages of text1500.pdf next to pdftotext on the same file, in one run,
# and the adversarial 20,000-piece page.
# Usage: bench/text-vs-pdftotext.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
FOLVEX_BENCH_INPUTS="$inputs" "$build/bench/folvex_bench_text"
start=$(date +%s.%N)
pdftotext -q "$inputs/text1500.pdf" /dev/null
end=$(date +%s.%N)
python3 -c "import sys; s=float(sys.argv[2])-float(sys.argv[1]); print(f'pdftotext: {1500/s:.1f} pages/s ({s:.2f} s)')" "$start" "$end"
