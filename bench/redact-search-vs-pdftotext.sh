#!/usr/bin/env bash
# Find and redact with a 100-entry word list over all 1,500 pages of text1500.pdf, every hit
# marked in one undo step, next to pdftotext reading the same file, in one run (both timed by the
# benchmark program, three runs each, the means compared).
#   bench/redact-search-vs-pdftotext.sh [path/to/folvex_bench_redact_search]
# The program should come from a Release build (default build/rel). Target: at most 1.5 ×.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/rel/bench/folvex_bench_redact_search}
command -v pdftotext >/dev/null || { echo "redact-search-vs-pdftotext: pdftotext is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "redact-search-vs-pdftotext: build $bench first (Release)" >&2; exit 1; }
bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
ours, tool = runs["RedactSearchWordList"], runs["PdftotextWholeFile"]
print(f"redact_search, 100 entries, text1500.pdf: {ours['real_time'] / 1000:.2f} s, "
      f"{int(ours.get('marks', 0))} marks")
print(f"pdftotext text1500.pdf: {tool['real_time'] / 1000:.2f} s")
print(f"ratio: {ours['real_time'] / tool['real_time']:.2f} (target at most 1.5)")
PY
