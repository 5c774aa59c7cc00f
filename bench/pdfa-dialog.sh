#!/usr/bin/env bash
# The PDF/A dialog on text1500.pdf (folvex_bench_pdfa_dialog, on a private virtual display with
# the software GL driver): the frame in which Verify is pressed next to qpdf --check of the same
# file in the same run (target: at most qpdf's time), and the frames after it with the report
# listed next to the window shell's bare frame (target: 99th percentile at most 1.5 × the bare
# frame's) and, to tell the dialog's share, the document's frame without the dialog.
#   bench/pdfa-dialog.sh [build folder] [inputs folder] [runs of qpdf]
# The build folder must hold a Release build (default build/rel); inputs come from
# ../shared/bench/make-inputs.sh (default /tmp/bench-inputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/rel}
inputs=${2:-/tmp/bench-inputs}
runs=${3:-3}
input=$inputs/text1500.pdf
bench=$build/bench/folvex_bench_pdfa_dialog
[ -f "$input" ] || { echo "missing $input: run ../shared/bench/make-inputs.sh $inputs" >&2; exit 1; }
[ -x "$bench" ] || { echo "missing $bench: build the folvex_bench_pdfa_dialog target" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "qpdf is not installed (scripts/install-deps)" >&2; exit 1; }
. "$here/best-time.sh"

out=$(FOLVEX_BENCH_INPUTS=$inputs LIBGL_ALWAYS_SOFTWARE=1 \
      xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$bench" --benchmark_counters_tabular=true)
echo "$out"
qpdf_s=$(best qpdf --check "$input")
echo "$out" | awk -v q="$qpdf_s" '
  /^BM_BareFrame/ { for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9.]+[a-z]*$/) v[++n] = $i; bare = v[n]; n = 0 }
  /^BM_DocumentFrame/ { for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9.]+[a-z]*$/) v[++n] = $i; doc = v[n]; n = 0 }
  /^BM_PdfaDialog/ { for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9.]+[a-z]*$/) v[++n] = $i; p99 = v[n - 1]; verify = v[n]; n = 0 }
  END {
    printf "qpdf --check text1500.pdf  %9.2f ms (best of runs)\n", q * 1000
    printf "Verify frame              %9.2f ms  ratio %.2f (target at most 1)\n", verify, verify / (q * 1000)
    printf "report frames p99         %9.2f ms  bare p99 %.2f ms  ratio %.2f (target at most 1.5)\n", p99, bare, p99 / bare
    printf "                                       document without the dialog p99 %.2f ms  ratio %.2f\n", doc, p99 / doc
  }'
