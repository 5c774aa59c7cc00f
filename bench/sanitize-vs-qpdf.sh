#!/bin/bash
# Hidden information and the optimisation job next to their yardsticks in one run
# (bench/sanitize.cpp): the scan of big200k.pdf at most 0.5 × and open + sanitize + write at most
# 1.0 × qpdf rewriting the file; the scan of text1500.pdf at most 0.5 × pdftotext; and
# Session::optimized_bytes at most 1.05 × the bare optimise, merge and write.
#   bench/sanitize-vs-qpdf.sh [build folder] [inputs folder]
# The build folder must hold a Release build of folvex_bench_sanitize and
# folvex_bench_make_image_pages (default build/release); the inputs come from
# ../shared/bench/make-inputs.sh (default /tmp/bench-inputs); image-pages.pdf is made here.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
inputs=${2:-/tmp/bench-inputs}
for tool in qpdf pdftotext; do
  command -v $tool >/dev/null || { echo "$tool is not installed (scripts/install-deps)" >&2; exit 1; }
done
for input in big200k.pdf text1500.pdf; do
  [ -f "$inputs/$input" ] || { echo "missing $inputs/$input: run ../shared/bench/make-inputs.sh $inputs" >&2; exit 1; }
done
[ -f "$inputs/image-pages.pdf" ] ||
  "$build/bench/folvex_bench_make_image_pages" "$inputs/image-pages.pdf"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
FOLVEX_BENCH_INPUTS=$inputs "$build/bench/folvex_bench_sanitize" --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
times = {b["name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
for ours, theirs, target in [("ScanBig", "QpdfCopyBig", 0.5), ("SanitizeWriteBig", "QpdfCopyBig", 1.0),
                             ("ScanText", "PdftotextText", 0.5), ("OptimizedBytes", "BarePipeline", 1.05)]:
    print("%-17s %9.1f ms  %-14s %9.1f ms  ratio %.2f (target at most %.2f)"
          % (ours, times[ours], theirs, times[theirs], times[ours] / times[theirs], target))
PY
