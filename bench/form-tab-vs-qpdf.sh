#!/usr/bin/env bash
# One Tab step and the overlay's work of a frame on a generated form of 20,000 text fields over
# 100 pages, next to qpdf reading the same form's fields in the same run:
#   qpdf --json=2 --json-key=acroform forms-100x200.pdf    best wall time of RUNS runs
#   folvex_bench_form_tab                                  TabStep, OverlayFrame
#   bench/form-tab-vs-qpdf.sh [path/to/folvex_bench_form_tab] [RUNS]
# The program should come from a Release build (default build/release). Target: each well under
# a twentieth of qpdf's read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_form_tab}
runs=${2:-3}
command -v qpdf >/dev/null || { echo "form-tab-vs-qpdf: qpdf is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "form-tab-vs-qpdf: build $bench first (Release)" >&2; exit 1; }
python3 "$here/make_forms.py" "$inputs"
# shellcheck source=best-time.sh
source "$here/best-time.sh"
echo "qpdf --json=2 --json-key=acroform forms-100x200.pdf: best $(best qpdf --json=2 --json-key=acroform "$inputs/forms-100x200.pdf") s of $runs"
"$bench" --benchmark_counters_tabular=true
