#!/usr/bin/env bash
# Saving a change of big200k.pdf next to qpdf rewriting the same file in the same run:
#   qpdf in out                         whole-file rewrite by an outside tool (its time includes
#                                       starting, reading and parsing the file)
#   qpdf --object-streams=generate in out
# then folvex_bench_edit_save: a /Title change saved as an appended update and as a whole-file
# rewrite, and the title edit applied through the engine session and saved, with the bytes written.
#   bench/edit-save-vs-qpdf.sh [path/to/folvex_bench_edit_save] [RUNS]
# The program should come from a Release build (default build/release); inputs are made by
# ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_edit_save}
runs=${2:-3}
for tool in qpdf pdfinfo; do
  command -v $tool >/dev/null || { echo "edit-save-vs-qpdf: $tool is not installed" >&2; exit 1; }
done

bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
input=$inputs/big200k.pdf

source "$here/best-time.sh"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-40s %10s %14s\n' "writer" "best s" "output bytes"
t=$(best qpdf "$input" "$out/plain.pdf")
printf '%-40s %10s %14s\n' "qpdf in out" "$t" "$(stat -c %s "$out/plain.pdf")"
t=$(best qpdf --object-streams=generate "$input" "$out/os.pdf")
printf '%-40s %10s %14s\n' "qpdf --object-streams=generate in out" "$t" "$(stat -c %s "$out/os.pdf")"

if [ -x "$bench" ]; then
  "$bench" --write-pdf="$out"
  for f in incremental whole; do
    qpdf --check "$out/$f.pdf" >/dev/null 2>"$out/check.txt" ||
      { echo "edit-save-vs-qpdf: qpdf --check rejects our $f save:" >&2; cat "$out/check.txt" >&2; exit 1; }
    title=$(pdfinfo "$out/$f.pdf" 2>/dev/null | awk -F': *' '/^Title:/ {print $2}')
    [ "$title" = "Quarterly report" ] ||
      { echo "edit-save-vs-qpdf: our $f save lost the new title (pdfinfo: '$title')" >&2; exit 1; }
  done
  echo "(our saves pass qpdf --check and pdfinfo reads the new title)"
  echo
  "$bench" --benchmark_counters_tabular=true
else
  echo "(no $bench: build folvex_bench_edit_save with -DCMAKE_BUILD_TYPE=Release and pass its path)"
fi
