#!/usr/bin/env bash
# The pad's typed preview of a 256-character name at 920 × 300 pixels next to MuPDF filling the
# same outline (a 20-page PDF the bench writes, 920 × 300 pixels a page at 72 dpi, without
# anti-aliasing) in the same run:
#   mutool draw -A 0 -s t -o /dev/null script-outline-20.pdf   its own average per page
#   folvex_bench_script_preview                                 ScriptPreview, per preview
#   bench/script-preview-vs-mutool.sh [path/to/folvex_bench_script_preview]
# The program should come from a Release build (default build/release). Target: no slower per
# preview than MuPDF per page.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
bench=${1:-$here/../build/release/bench/folvex_bench_script_preview}
command -v mutool >/dev/null || { echo "script-preview-vs-mutool: mutool is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "script-preview-vs-mutool: build $bench first (Release)" >&2; exit 1; }
mkdir -p "$inputs"
pdf="$inputs/script-outline-20.pdf"
"$bench" --write-pdf "$pdf"
for _ in 1 2 3; do
  mutool draw -A 0 -s t -o /dev/null "$pdf" 2>&1 | grep -E "^total|average" || true
done
"$bench" --benchmark_counters_tabular=true
