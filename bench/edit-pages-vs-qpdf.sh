#!/usr/bin/env bash
# What a page edit costs next to opening the same file, with an outside tool's figure for the
# same edit in the same run:
#   qpdf --rotate=+90:1 in out     page 1 turned by qpdf (its time includes starting, reading,
#                                  parsing and writing the whole file)
#   pdfinfo in                     an outside tool's opening of the file
# then folvex_bench_edit_pages: the session's opening of big200k.pdf and of a file of 65,000
# small objects, and page 1 turned, page 1 moved and the title changed (each applied, refreshed
# and the bytes of the save formed). Target: an edit at most 5 % of the session's opening.
#   bench/edit-pages-vs-qpdf.sh [path/to/folvex_bench_edit_pages] [RUNS]
# The program should come from a Release build (default build/release); inputs are made by
# ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs), the
# 65,000-object file by ../shared/bench/many_objects.py, as the program makes it in memory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_edit_pages}
runs=${2:-3}
for tool in qpdf pdfinfo python3; do
  command -v $tool >/dev/null || { echo "edit-pages-vs-qpdf: $tool is not installed" >&2; exit 1; }
done

bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
[ -f "$inputs/many65k.pdf" ] || python3 "$here/../../shared/bench/many_objects.py" "$inputs/many65k.pdf" 65000

source "$here/best-time.sh"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-14s %16s %12s\n' file "qpdf rotate s" "pdfinfo s"
for f in big200k.pdf many65k.pdf; do
  printf '%-14s %16s %12s\n' "$f" "$(best qpdf --rotate=+90:1 "$inputs/$f" "$out/turned.pdf")" \
    "$(best pdfinfo "$inputs/$f")"
done

echo
if [ -x "$bench" ]; then
  "$bench"
else
  echo "(no $bench: build it with -DCMAKE_BUILD_TYPE=Release and pass its path)"
fi
