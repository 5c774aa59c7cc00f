#!/usr/bin/env bash
# The Combine tab with 500 three-page parts of text1500.pdf (qpdf --split-pages=3) next to qpdf
# combining the same 500 files in the same run:
#   qpdf --empty --pages <the 500> -- out.pdf   (its time includes reading and parsing them)
# then folvex_bench_combine_tab: staging the 500 through the tab's job, and combining them
# through the tab into a new open document.
#   bench/combine-vs-qpdf.sh [path/to/folvex_bench_combine_tab] [RUNS]
# The program should come from a Release build (default build/release); inputs are made by
# ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
bench=${1:-$here/../build/release/bench/folvex_bench_combine_tab}
runs=${2:-3}
command -v qpdf >/dev/null || { echo "combine-vs-qpdf: qpdf is not installed" >&2; exit 1; }

bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
source "$here/best-time.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/parts"
qpdf --split-pages=3 "$inputs/text1500.pdf" "$work/parts/part-%d.pdf"
mapfile -t parts < <(ls "$work/parts"/*.pdf | sort)

t=$(best qpdf --empty --pages "${parts[@]}" -- "$work/out.pdf")
printf '%-52s %10s %6s\n' "combiner" "best s" "files"
printf '%-52s %10s %6s\n' "qpdf --empty --pages <${#parts[@]} parts> -- out.pdf" "$t" "${#parts[@]}"

if [ -x "$bench" ]; then
  FOLVEX_COMBINE_PARTS="$work/parts" "$bench" --benchmark_counters_tabular=true \
    --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true
else
  echo "(no $bench: build folvex_bench_combine_tab with -DCMAKE_BUILD_TYPE=Release and pass its path)"
fi

# The window while the 500 parts and a folder of 2,000 ten-page parts of big200k.pdf are staged
# (needs Xvfb; the program from the same build folder as the bench).
program=$(dirname "$bench")/../apps/folvex/folvex
if [ -x "$program" ] && command -v Xvfb >/dev/null; then
  mkdir "$work/folder"
  qpdf --split-pages=10 "$inputs/big200k.pdf" "$work/folder/part-%d.pdf"
  python3 "$here/combine_frames.py" "$program" "$work/parts" "$work/folder"
fi
