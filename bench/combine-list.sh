#!/usr/bin/env bash
# The Combine tab's list view with 1,000 staged rows scrolled and a Pages field typed into,
# 100 locked inputs unlocked with one password, and 500 three-page parts of text1500.pdf and a
# folder of 2,000 ten-page parts of big200k.pdf staged through the tab's job, next to the window
# shell's bare frame, on a private virtual display with the software GL driver, in the same run.
# Usage: bench/combine-list.sh <build folder>  (a Release build is the fair comparison); inputs
# are made by ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs).
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/parts" "$work/folder"
qpdf --split-pages=3 "$inputs/text1500.pdf" "$work/parts/part-%d.pdf"
qpdf --split-pages=10 "$inputs/big200k.pdf" "$work/folder/part-%d.pdf"
FOLVEX_COMBINE_PARTS="$work/parts" FOLVEX_COMBINE_FOLDER="$work/folder" \
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
  "$build/bench/folvex_bench_combine_list" --benchmark_counters_tabular=true
