#!/usr/bin/env bash
# Listing the form fields of a generated form of 1,000 pages with 20 text widgets each, next to
# qpdf listing the same file in the same run:
#   qpdf --json=2 --json-key=acroform forms-1000x20.pdf    best wall time of RUNS runs
#   folvex_bench_forms_list                                the listing alone, opening and listing,
#                                                          the shared /Kids file, the corpus
#   bench/forms-vs-qpdf.sh [path/to/folvex_bench_forms_list] [RUNS]
# The program should come from a Release build (default build/release). qpdf is not run on the
# shared /Kids file: it walks every entry of every node and takes over a minute there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_forms_list}
runs=${2:-3}
command -v qpdf >/dev/null || { echo "forms-vs-qpdf: qpdf is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "forms-vs-qpdf: build $bench first (Release)" >&2; exit 1; }
python3 "$here/make_forms.py" "$inputs"
# shellcheck source=best-time.sh
source "$here/best-time.sh"
echo "qpdf --json=2 --json-key=acroform forms-1000x20.pdf: best $(best qpdf --json=2 --json-key=acroform "$inputs/forms-1000x20.pdf") s of $runs"
"$bench" --benchmark_counters_tabular=true
