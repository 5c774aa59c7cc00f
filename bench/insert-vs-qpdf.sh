#!/usr/bin/env bash
# Inserting all 1,500 pages of text1500.pdf into text1500-os.pdf and saving, next to qpdf doing
# the same in the same run:
#   qpdf text1500-os.pdf --pages text1500-os.pdf text1500.pdf -- out.pdf
# then folvex_bench_insert_pages (open both, import every page with identical resources merged,
# write the whole file with object streams).
#   bench/insert-vs-qpdf.sh [path/to/folvex_bench_insert_pages] [RUNS]
# The program should come from a Release build (default build/release); inputs are made by
# ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_insert_pages}
runs=${2:-3}
for tool in qpdf pdfinfo; do
  command -v $tool >/dev/null || { echo "insert-vs-qpdf: $tool is not installed" >&2; exit 1; }
done

bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
target=$inputs/text1500-os.pdf
source_file=$inputs/text1500.pdf

source "$here/best-time.sh"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-60s %10s %14s\n' "insert and save" "best s" "output bytes"
t=$(best qpdf "$target" --pages "$target" "$source_file" -- "$out/qpdf.pdf")
printf '%-60s %10s %14s\n' "qpdf text1500-os.pdf --pages text1500-os.pdf text1500.pdf --" "$t" \
  "$(stat -c %s "$out/qpdf.pdf")"

if [ -x "$bench" ]; then
  "$bench" --write-pdf="$out"
  qpdf --check "$out/inserted.pdf" >/dev/null 2>"$out/check.txt" ||
    { echo "insert-vs-qpdf: qpdf --check rejects our file:" >&2; cat "$out/check.txt" >&2; exit 1; }
  pages=$(pdfinfo "$out/inserted.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
  expected=$(pdfinfo "$out/qpdf.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
  [ "$pages" = "$expected" ] ||
    { echo "insert-vs-qpdf: our file has $pages pages, qpdf's $expected" >&2; exit 1; }
  echo "(our file passes qpdf --check and has $pages pages, as qpdf's; $(stat -c %s "$out/inserted.pdf") bytes)"
  echo
  "$bench" --benchmark_counters_tabular=true
else
  echo "(no $bench: build folvex_bench_insert_pages with -DCMAKE_BUILD_TYPE=Release and pass its path)"
fi
