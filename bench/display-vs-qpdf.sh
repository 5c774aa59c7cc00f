#!/usr/bin/env bash
# Display bytes of big200k.pdf (160,000 squares without appearances) next to qpdf rewriting the
# same file in the same run, with the peak memory (maximum resident set) of each:
#   qpdf in out                              whole-file rewrite by an outside tool
#   folvex_bench_display_appearances --write-pdf=out
#                                            opening, generating every appearance and appending
#                                            the update (the display bytes the engine forms)
# then the benchmark itself (generation and the update only, opening not timed).
#   bench/display-vs-qpdf.sh [path/to/folvex_bench_display_appearances] [RUNS]
# The program should come from a Release build (default build/release); inputs are made by
# ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_display_appearances}
runs=${2:-3}
for tool in qpdf /usr/bin/time; do
  command -v $tool >/dev/null || { echo "display-vs-qpdf: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "display-vs-qpdf: build $bench first (Release)" >&2; exit 1; }

bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
input=$inputs/big200k.pdf
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Best wall time of the runs and the peak memory of the best run.
measure() {
  local best="" best_kb=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$out/time.txt" "$@" >/dev/null
    read -r t kb <"$out/time.txt"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; best_kb=$kb; fi
  done
  printf '%10s %12s' "$best" "$((best_kb / 1024))"
}

printf '%-44s %10s %12s\n' "work on big200k.pdf" "best s" "peak MiB"
printf '%-44s %s\n' "qpdf in out" "$(measure qpdf "$input" "$out/qpdf.pdf")"
printf '%-44s %s\n' "folvex open + display bytes" "$(measure "$bench" --write-pdf="$out/display.pdf")"
qpdf --check "$out/display.pdf" >/dev/null 2>"$out/check.txt" ||
  { echo "display-vs-qpdf: qpdf --check rejects the display bytes:" >&2; cat "$out/check.txt" >&2; exit 1; }
echo "(the display bytes pass qpdf --check)"
echo
"$bench" --benchmark_counters_tabular=true
