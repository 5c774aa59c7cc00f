#!/usr/bin/env bash
# A numbered header and a Bates footer on all 20,000 pages of big200k.pdf with the incremental
# save, next to qpdf --overlay of a one-page stamp on the same file in the same run (both in
# folvex_bench_header_bates). Inputs: ../shared/bench/make-inputs.sh (FOLVEX_BENCH_INPUTS).
#   bench/header-bates-vs-qpdf.sh [path/to/folvex_bench_header_bates]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_header_bates}
command -v qpdf >/dev/null || { echo "header-bates-vs-qpdf: qpdf is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "header-bates-vs-qpdf: build $bench first (Release)" >&2; exit 1; }
"$bench" --benchmark_counters_tabular=true
