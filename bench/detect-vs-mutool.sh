#!/usr/bin/env bash
# Detecting fields on all 1,500 pages of text1500.pdf (and on one page of 200,000 squares) next
# to mutool's structured-text extraction of the same file, in one run (mutool: the best of $runs
# runs, default 3). Target: detection at most 1.5 times mutool.
# Usage: bench/detect-vs-mutool.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
runs=${runs:-3}
. "$here/best-time.sh"
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
FOLVEX_BENCH_INPUTS="$inputs" "$build/bench/folvex_bench_detect_fields"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
s=$(best mutool draw -F stext -o "$out/out.xml" "$inputs/text1500.pdf")
python3 -c "import sys; s=float(sys.argv[1]); print(f'mutool draw -F stext: {1500/s:.1f} pages/s ({s*1000:.0f} ms, best of {sys.argv[2]})')" "$s" "$runs"
