#!/usr/bin/env bash
# The window's export of the first 100 pages of text1500.pdf as PNG at 150 ppi into a folder,
# next to pdftoppm -png -r 150 -f 1 -l 100 on the same file, in one run; the ratio should be at
# most 1.0. Usage: bench/export-folder-vs-pdftoppm.sh <build folder> (a Release build).
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-3}
source "$here/best-time.sh"
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
ours=1e9
for _ in $(seq "$runs"); do
  rm -rf "$out/f" && mkdir "$out/f"
  t=$("$build/bench/folvex_bench_export_folder" "$inputs/text1500.pdf" "$out/f" 2>/dev/null)
  ours=$(python3 -c "print(min($ours, $t))")
done
theirs=$(best pdftoppm -png -r 150 -f 1 -l 100 "$inputs/text1500.pdf" "$out/p")
python3 -c "import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); print(f'export job: {a:.3f} s, pdftoppm: {b:.3f} s, ratio {a / b:.2f} (at most 1.0)')" "$ours" "$theirs"
