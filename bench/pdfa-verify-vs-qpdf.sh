#!/bin/bash
# The PDF/A check of big200k.pdf next to `qpdf --check` of the same file in the same run; both
# read every object and decode every content stream. The target is at most 0.5 of qpdf's time.
# The conversion of the same file is shown beside both: it runs the check of its result (twice
# when the claim is withdrawn) besides its own passes, so its target is at most qpdf's time.
#   bench/pdfa-verify-vs-qpdf.sh [build folder] [inputs folder] [runs]
# The build folder must hold a Release build of folvex_bench_pdfa_verify (default build/rel);
# inputs come from ../shared/bench/make-inputs.sh (default /tmp/bench-inputs).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/rel}
inputs=${2:-/tmp/bench-inputs}
runs=${3:-3}
input=$inputs/big200k.pdf
bench=$build/bench/folvex_bench_pdfa_verify
[ -f "$input" ] || { echo "missing $input: run ../shared/bench/make-inputs.sh $inputs" >&2; exit 1; }
[ -x "$bench" ] || { echo "missing $bench: build the folvex_bench_pdfa_verify target" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "qpdf is not installed (scripts/install-deps)" >&2; exit 1; }
. "$here/best-time.sh"

qpdf_s=$(best qpdf --check "$input")
out=$(FOLVEX_BENCH_INPUTS=$inputs "$bench" 2>/dev/null)
ours_ms=$(echo "$out" | awk '/^VerifyBig200k/ { print $2; exit }')
convert_ms=$(echo "$out" | awk '/^ConvertBig200k/ { print $2; exit }')
[ -n "$ours_ms" ] && [ -n "$convert_ms" ] || { echo "the benchmark gave no time" >&2; exit 1; }
awk -v q="$qpdf_s" -v o="$ours_ms" -v c="$convert_ms" 'BEGIN {
  printf "qpdf --check           %8.3f s (best of runs)\n", q
  printf "folvex open + verify   %8.3f s (mean of 3)\n", o / 1000
  printf "ratio                  %8.2f (target at most 0.5)\n", (o / 1000) / q
  printf "folvex open + convert  %8.3f s (mean of 3)\n", c / 1000
  printf "ratio                  %8.2f (target at most 1; %.2f of open + verify)\n", (c / 1000) / q, c / o
}'
