#!/usr/bin/env bash
# Whether a change leaves page text byte-identical: every glyph's text, box, quad, direction, line
# and word break of the first 20 pages of every corpus file and of the first 60 pages of
# text1500.pdf, written by one build and compared with what another build wrote.
# Usage: bench/text-identity.sh <build folder> <reference file>
#   The first run (no reference file yet, typically a build of the commit before the change)
#   writes it; later runs compare their build's page text with it.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
reference=$(realpath -m "${2:?reference file}")
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
mapfile -t files < <(cd "$here/../../shared/corpus" && find . -name '*.pdf' | sort)
now=$(mktemp)
trap 'rm -f "$now"' EXIT
(cd "$here/../../shared/corpus" && "$build/bench/folvex_bench_text_dump" --pages 20 "${files[@]}") \
  >"$now" 2>/dev/null
(cd "$inputs" && "$build/bench/folvex_bench_text_dump" --pages 60 text1500.pdf) >>"$now" 2>/dev/null
glyphs=$(grep -c -v -e '^file ' -e '^page ' "$now" || true)
if [ ! -f "$reference" ]; then
  cp "$now" "$reference"
  echo "reference written: ${#files[@]} corpus files and text1500.pdf, $glyphs glyphs"
elif cmp -s "$reference" "$now"; then
  echo "page text identical: ${#files[@]} corpus files and text1500.pdf, $glyphs glyphs"
else
  echo "page text differs:"
  diff "$reference" "$now" | head -40
  exit 1
fi
