#!/usr/bin/env bash
# The paragraphs of all 1,500 pages of text1500.pdf as the content editor reads them, next to
# pdftotext on the same file, in one run (pdftotext: the best of $runs runs, default 3).
# Usage: bench/text-blocks-vs-pdftotext.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
runs=${runs:-3}
. "$here/best-time.sh"
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
FOLVEX_BENCH_INPUTS="$inputs" "$build/bench/folvex_bench_text_blocks"
s=$(best pdftotext -q "$inputs/text1500.pdf" /dev/null)
python3 -c "import sys; s=float(sys.argv[1]); print(f'pdftotext: {1500/s:.1f} pages/s ({s:.2f} s, best of {sys.argv[2]})')" "$s" "$runs"
