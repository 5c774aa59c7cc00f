#!/bin/bash
# The optimiser with the defaults of "Reduce file size" (merged and written whole, as the
# optimisation job does) next to Ghostscript's /ebook settings on the same image-heavy file, and
# the space audit of big200k.pdf next to qpdf listing its objects as JSON, all in one run.
#   bench/optimize-vs-gs.sh [build folder] [inputs folder]
# The build folder must hold a Release build of folvex_bench_optimize and
# folvex_bench_make_image_pages (default build/release); big200k.pdf comes from
# ../shared/bench/make-inputs.sh (default /tmp/bench-inputs); image-pages.pdf is made here.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
inputs=${2:-/tmp/bench-inputs}
for tool in gs qpdf convert; do
  command -v $tool >/dev/null || { echo "$tool is not installed (scripts/install-deps)" >&2; exit 1; }
done
[ -f "$inputs/big200k.pdf" ] || { echo "missing $inputs/big200k.pdf: run ../shared/bench/make-inputs.sh $inputs" >&2; exit 1; }
[ -f "$inputs/image-pages.pdf" ] ||
  "$build/bench/folvex_bench_make_image_pages" "$inputs/image-pages.pdf"
FOLVEX_BENCH_INPUTS=$inputs "$build/bench/folvex_bench_optimize" --benchmark_counters_tabular=true
