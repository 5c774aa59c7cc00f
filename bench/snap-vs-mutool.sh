#!/usr/bin/env bash
# Snapping geometry of the heaviest page of text1500.pdf next to mutool's interpretation of the
# same page's content (mutool draw -F trace), in one run (mutool: the best of $runs runs).
# Usage: bench/snap-vs-mutool.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
runs=${runs:-3}
. "$here/best-time.sh"
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
json=$(mktemp)
trap 'rm -f "$json"' EXIT
FOLVEX_BENCH_INPUTS="$inputs" "$build/bench/folvex_bench_snap" --benchmark_out="$json" \
  --benchmark_out_format=json
page=$(python3 -c "import json, sys; d = json.load(open(sys.argv[1])); print(int(next(b['page'] for b in d['benchmarks'] if b['name'].startswith('BM_GeometryOfHeaviestPage'))))" "$json")
s=$(best mutool draw -F trace -o /dev/null "$inputs/text1500.pdf" "$page")
python3 -c "import sys; print(f'mutool draw -F trace, page {sys.argv[2]}: {float(sys.argv[1])*1000:.1f} ms (best of {sys.argv[3]}, process start included)')" "$s" "$page" "$runs"
