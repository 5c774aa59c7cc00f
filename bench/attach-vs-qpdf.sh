#!/usr/bin/env bash
# Attaching a 200 MB file as a comment through the application, next to qpdf --add-attachment of
# the same file into the same document in the same run (both in folvex_bench_attach_file).
#   bench/attach-vs-qpdf.sh [path/to/folvex_bench_attach_file]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_attach_file}
command -v qpdf >/dev/null || { echo "attach-vs-qpdf: qpdf is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "attach-vs-qpdf: build $bench first (Release)" >&2; exit 1; }
"$bench" --benchmark_counters_tabular=true
