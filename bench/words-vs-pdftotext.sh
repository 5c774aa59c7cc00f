#!/usr/bin/env bash
# Every word with its box of all 1,500 pages of text1500.pdf next to pdftotext -bbox on the same
# file, in one run (pdftotext: the best of $runs runs, default 3).
# Usage: bench/words-vs-pdftotext.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
runs=${runs:-3}
. "$here/best-time.sh"
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
FOLVEX_BENCH_INPUTS="$inputs" "$build/bench/folvex_bench_words"
s=$(best pdftotext -q -bbox "$inputs/text1500.pdf" /dev/null)
python3 -c "import sys; s=float(sys.argv[1]); print(f'pdftotext -bbox: {1500/s:.1f} pages/s ({s:.2f} s, best of {sys.argv[2]})')" "$s" "$runs"
