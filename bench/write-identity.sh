#!/usr/bin/env bash
# Whether a change leaves what the whole-file writer writes byte-identical: every corpus file and
# the benchmark inputs (text1500.pdf, text1500-os.pdf, big200k.pdf; big1m.pdf too when it has been
# made), each written with the plain table and with object streams by one build, compared with
# what another build wrote. Files that fail to open or write count by their error text.
# Usage: bench/write-identity.sh <build folder> <reference file>
#   FOLVEX_SHARED names the shared folder (corpus, bench inputs script) when it is not ../shared.
#   The first run (no reference file yet, typically a Release build of the commit before the
#   change) writes it; later runs compare their build's output with it.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
reference=$(realpath -m "${2:?reference file}")
here=$(cd "$(dirname "$0")" && pwd)
shared=$(cd "${FOLVEX_SHARED:-$here/../../shared}" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
dump=$build/bench/folvex_bench_write_dump
[ -x "$dump" ] || { echo "missing $dump: build the folvex_bench_write_dump target" >&2; exit 1; }
"$shared/bench/make-inputs.sh" "$inputs" >/dev/null
out=$(mktemp -d)
now=$(mktemp)
trap 'rm -rf "$out" "$now"' EXIT
mkdir "$out/corpus" "$out/inputs"
mapfile -t files < <(cd "$shared/corpus" && find . -name '*.pdf' | sort)
(cd "$shared/corpus" && "$dump" "$out/corpus" "${files[@]}")
big=(text1500.pdf text1500-os.pdf big200k.pdf)
[ -f "$inputs/big1m.pdf" ] && big+=(big1m.pdf)
for f in "${big[@]}"; do
  # One at a time, so that each large output is hashed and dropped before the next is written.
  (cd "$inputs" && "$dump" "$out/inputs" "$f")
  (cd "$out" && sha256sum inputs/* >>"$now" && rm -f inputs/*)
done
(cd "$out" && sha256sum corpus/* >>"$now")
sort -k2 -o "$now" "$now"
written=$(grep -c -v '\.failed$' "$now" || true)
failed=$(grep -c '\.failed$' "$now" || true)
if [ ! -f "$reference" ]; then
  cp "$now" "$reference"
  echo "reference written: ${#files[@]} corpus files and ${#big[@]} inputs, $written outputs, $failed failures"
elif cmp -s "$reference" "$now"; then
  echo "written bytes identical: ${#files[@]} corpus files and ${#big[@]} inputs, $written outputs, $failed failures"
else
  echo "written bytes differ:"
  diff "$reference" "$now" | head -40
  exit 1
fi
