#!/usr/bin/env bash
# Importing an XFDF of 20,000 notes on one page, next to xmllint --noout of the same file in the
# same run (both in folvex_bench_xfdf_import). Target: at most ten times xmllint's parse.
#   bench/xfdf-import-vs-xmllint.sh [path/to/folvex_bench_xfdf_import]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_xfdf_import}
command -v xmllint >/dev/null || { echo "xfdf-import-vs-xmllint: xmllint is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "xfdf-import-vs-xmllint: build $bench first (Release)" >&2; exit 1; }
"$bench" --benchmark_counters_tabular=true
