#!/usr/bin/env bash
# FormCalc's At and Replace over 1 MiB texts, ordinary and adversarial (1 MiB of "a", a 512 KiB
# needle ending in "b"), next to Python's str.find and str.replace on the same bytes, in the same
# run; prints each time and its ratio to Python's (target at most 1.0). A FormCalc time is a whole
# script run (thread, form copy, reading both texts); ReadOnly is that floor, and the time above
# it is the search's own.
#   bench/formcalc-search-vs-python.sh [path/to/folvex_bench_formcalc_search] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_formcalc_search}
runs=${2:-5}
[ -x "$bench" ] || { echo "formcalc-search-vs-python: build $bench first (Release)" >&2; exit 1; }
py=$(/usr/bin/python3 - "$runs" <<'PY'
import sys, time
runs = int(sys.argv[1])
s = ''
while len(s) < 1000000 - 6:
    s += 'lorem ipsum dolor sit amet '
ordinary = s[:1000000 - 6] + 'needle'
hay, needle = 'a' * (1 << 20), 'a' * ((1 << 19) - 1) + 'b'
def best(f):
    t = float('inf')
    for _ in range(runs):
        start = time.perf_counter(); f(); t = min(t, time.perf_counter() - start)
    return t * 1000
print(best(lambda: ordinary.find('needle')), best(lambda: ordinary.replace('ipsum', 'x')),
      best(lambda: hay.find(needle)), best(lambda: hay.replace(needle, 'x')))
PY
)
csv=$("$bench" --benchmark_repetitions="$runs" --benchmark_format=csv 2>/dev/null)
best_of() { echo "$csv" | awk -F, -v name="\"$1/real_time\"" '$1 == name && ($3 < best || best == "") { best = $3 } END { print best }'; }
read -r py_at py_rep py_at_adv py_rep_adv <<<"$py"
floor=$(best_of ReadOnly)
for row in "AtOrdinary $py_at" "ReplaceOrdinary $py_rep" "AtAdversarial $py_at_adv" "ReplaceAdversarial $py_rep_adv"; do
  set -- $row
  ours=$(best_of "$1")
  awk -v n="$1" -v ours="$ours" -v py="$2" -v floor="$floor" 'BEGIN {
    printf "%-19s FormCalc %.3f ms (run floor %.3f ms), Python %.3f ms; whole run / Python %.2f, above the floor / Python %.2f (target <= 1.0)\n", n, ours, floor, py, ours / py, (ours - floor) / py
  }'
done
