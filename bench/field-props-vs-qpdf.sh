#!/usr/bin/env bash
# Opening one field's properties and a frame of its Calculate tab on a generated form of 20,000
# text fields, next to qpdf reading the same form's fields in the same run:
#   qpdf --json=2 --json-key=acroform forms-1000x20.pdf    best wall time of RUNS runs
#   folvex_bench_field_props                               OpenFieldProps, CalculateTabFrame
#   bench/field-props-vs-qpdf.sh [path/to/folvex_bench_field_props] [RUNS]
# The program should come from a Release build (default build/release). Target: each under a
# twentieth of qpdf's read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_field_props}
runs=${2:-3}
command -v qpdf >/dev/null || { echo "field-props-vs-qpdf: qpdf is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "field-props-vs-qpdf: build $bench first (Release)" >&2; exit 1; }
python3 "$here/make_forms.py" "$inputs"
# shellcheck source=best-time.sh
source "$here/best-time.sh"
echo "qpdf --json=2 --json-key=acroform forms-1000x20.pdf: best $(best qpdf --json=2 --json-key=acroform "$inputs/forms-1000x20.pdf") s of $runs"
"$bench" --benchmark_counters_tabular=true
