#!/usr/bin/env bash
# Page text of all 1,500 pages of text1500.pdf by two builds and by pdftotext, in rounds that run
# each of the three in turn: one thread on one processor (its CPU time), then the render pool on
# 4, 6 and 8 processors (wall time, pdftotext on the first of them). On a shared machine whose
# speed drifts from minute to minute, the three of one round ran under much the same load, so the
# median of the rounds' ratios says more than the best times, which are printed too.
# Usage: bench/text-paired-vs-pdftotext.sh <before build> <after build>
#   rounds (default 6), cpu (the one processor, default 11), pool_sets (default "0-3 0-5 0-7")
set -euo pipefail
before=$(cd "${1:?before build folder}" && pwd)
after=$(cd "${2:?after build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
rounds=${rounds:-6}
cpu=${cpu:-11}
pool_sets=${pool_sets:-0-3 0-5 0-7}
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
export FOLVEX_BENCH_INPUTS="$inputs"

# Milliseconds of one build's benchmark: column 2 is its wall time, column 4 its CPU time.
ours() {  # <processors> <build> <benchmark filter> <column>
  taskset -c "$1" "$2/bench/folvex_bench_text" --benchmark_filter="$3" 2>/dev/null |
    awk -v c="$4" '/^BM_/{print $c; exit}'
}
# Milliseconds of pdftotext on one processor: its CPU time (cpu) or wall time (wall).
theirs() {  # <processor> <cpu|wall>
  taskset -c "$1" python3 - "$inputs/text1500.pdf" "$2" <<'PY'
import os, subprocess, sys, time
start = time.perf_counter()
child = subprocess.Popen(["pdftotext", "-q", sys.argv[1], "/dev/null"])
_, _, usage = os.wait4(child.pid, 0)
wall = time.perf_counter() - start
print(int(1000 * (usage.ru_utime + usage.ru_stime if sys.argv[2] == "cpu" else wall)))
PY
}
summary() {  # <label>; rounds of "before after pdftotext" on standard input
  python3 -c '
import statistics, sys
label = sys.argv[1]
r = [list(map(int, l.split())) for l in sys.stdin if l.strip()]
best = [min(x[i] for x in r) for i in range(3)]
med = lambda i, j: statistics.median(x[i] / x[j] for x in r)
print(f"{label}: best before {best[0]} ms, after {best[1]} ms, pdftotext {best[2]} ms; median "
      f"of {len(r)} rounds: before {med(0, 2):.3f}x, after {med(1, 2):.3f}x pdftotext, "
      f"after/before {med(1, 0):.3f}")' "$1"
}

for _ in $(seq "$rounds"); do
  echo "$(ours "$cpu" "$before" 'BM_TextOfEveryPage/' 4) $(ours "$cpu" "$after" 'BM_TextOfEveryPage/' 4)" \
       "$(theirs "$cpu" cpu)"
done | summary "one thread (CPU time, processor $cpu)"
for set in $pool_sets; do
  first=${set%%[-,]*}
  for _ in $(seq "$rounds"); do
    echo "$(ours "$set" "$before" 'Pool' 2) $(ours "$set" "$after" 'Pool' 2) $(theirs "$first" wall)"
  done | summary "pool on processors $set (wall time)"
done
