#!/usr/bin/env bash
# The DOCX export of text1500.pdf next to pdftotext of the same file, and the ZIP writer's
# Deflate of that package's word/document.xml next to `zip -6 -X` of the same file, in one run
# (the outside tools: the best of $runs runs, default 3). Targets: both ratios at most 1.0.
# Usage: bench/office-vs-tools.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
runs=${runs:-3}
. "$here/best-time.sh"
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench="$build/bench/folvex_bench_office_export"
FOLVEX_BENCH_INPUTS="$inputs" "$bench" --benchmark_filter=ExportDocx \
  --benchmark_out="$work/export.json" --benchmark_out_format=json
unzip -p "$inputs/text1500.docx" word/document.xml > "$inputs/text1500-document.xml"
FOLVEX_BENCH_INPUTS="$inputs" "$bench" --benchmark_filter=ZipDeflate \
  --benchmark_out="$work/zip.json" --benchmark_out_format=json
t=$(best pdftotext -q "$inputs/text1500.pdf" /dev/null)
cp "$inputs/text1500-document.xml" "$work/document.xml"
z=$(cd "$work" && best zip -q -6 -X - document.xml)
python3 - "$work/export.json" "$work/zip.json" "$t" "$z" "$runs" <<'PY'
import json, sys
def ms(path):
    run = json.load(open(path))["benchmarks"][0]
    return run["real_time"] / 1000 if run["time_unit"] == "ms" else run["real_time"]
export, zipped = ms(sys.argv[1]), ms(sys.argv[2])
t, z, runs = float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
print(f"export DOCX {export:.3f} s, pdftotext {t:.3f} s (best of {runs}): ratio {export / t:.2f}")
print(f"Zip::add Deflate {zipped:.4f} s, zip -6 -X {z:.4f} s (best of {runs}): ratio {zipped / z:.2f}")
PY
