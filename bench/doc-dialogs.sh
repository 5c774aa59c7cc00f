#!/usr/bin/env bash
# One frame of the Split dialog on 50,000 top-level bookmarks and of the Fonts tab on 10,000
# fonts (folvex_bench_doc_dialogs, which writes both files), beside qpdf reading the same
# bookmarks in the same run:
#   qpdf --json=2 --json-key=outlines folvex-bench-split-outlines.pdf
# The later frames' peer is the 16.7 ms of a 60 Hz frame (the bench's frame_60Hz_ms counter).
#   bench/doc-dialogs.sh [path/to/folvex_bench_doc_dialogs] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_doc_dialogs}
runs=${2:-3}
command -v qpdf >/dev/null || { echo "doc-dialogs: qpdf is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "doc-dialogs: no $bench (a Release build)" >&2; exit 1; }

"$bench" --benchmark_counters_tabular=true --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true
source "$here/best-time.sh"
file=${TMPDIR:-/tmp}/folvex-bench-split-outlines.pdf
printf '%-60s %10s\n' "peer" "best s"
printf '%-60s %10s\n' "qpdf --json=2 --json-key=outlines (50,000 bookmarks)" \
  "$(best qpdf --json=2 --json-key=outlines "$file")"
