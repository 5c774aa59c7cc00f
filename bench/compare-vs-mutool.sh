#!/usr/bin/env bash
# Comparing text1500.pdf with a copy that has one word changed (run_compare: words, pictures at
# 72 dots per inch, highlights) next to mutool drawing every page of both files at 72 dots per
# inch, in one run (both timed by the benchmark program, two runs each, the means compared).
#   bench/compare-vs-mutool.sh [path/to/folvex_bench_compare_run]
# The program should come from a Release build (default build/rel). Target: at most 1.0 ×.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/rel/bench/folvex_bench_compare_run}
for tool in mutool gs; do
  command -v $tool >/dev/null || { echo "compare-vs-mutool: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "compare-vs-mutool: build $bench first (Release)" >&2; exit 1; }
bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
# The copy: the same program with "fox" as "cat" on the fourth line of page 750.
if [ ! -f "$inputs/text1500-one-word.pdf" ]; then
  ps=$(mktemp --suffix=.ps)
  python3 - "$here/../../shared/bench/text1500.ps" "$ps" <<'PY'
import sys
text = open(sys.argv[1]).read()
line = "(The quick brown fox jumps over the lazy dog 0123456789 lorem ipsum dolor sit amet, consectetur.) show"
assert line in text
changed = ("pg 750 eq ln 3 eq and { " + line.replace("fox", "cat")[:-5] + " } { "
           + line[:-5] + " } ifelse show")
open(sys.argv[2], "w").write(text.replace(line, changed))
PY
  gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$inputs/text1500-one-word.pdf" "$ps"
  rm -f "$ps"
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
ours, tool = runs["RunCompareOneWord"], runs["MutoolDrawBoth"]
print(f"run_compare text1500.pdf / one word changed: {ours['real_time'] / 1000:.2f} s, "
      f"{int(ours.get('differences', 0))} differences, {int(ours.get('highlights', 0))} highlights")
print(f"mutool draw -r 72, both files: {tool['real_time'] / 1000:.2f} s")
print(f"ratio: {ours['real_time'] / tool['real_time']:.2f} (target at most 1.0)")
PY
